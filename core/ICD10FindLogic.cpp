/*
 * Builds and runs the SQL of the ICD-10 look-up over icd101 (codes with English and Thai names),
 * icd102 (kwcode to code) and icd103 (kwcode to keyword name). search looks up keyword codes when
 * they can matter, asks statementFor for one SELECT chosen by the mode flags and the shape of the
 * text, and loads the result into the row set the dialog's grid shows. A failure leaves that set
 * closed and its message in lastError. ParentText names a code's parent groups, and AddKeyword
 * stores a keyword under a fresh kwcode in one transaction.
 */
#include "core/ICD10FindLogic.h"

#include "platform/ui/DialogService.h"

#include "core/FinderSql.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"
#include "core/KevraDMUText.h"
#include "platform/data/DataError.h"

#include <QRegularExpression>

using FinderSql::Like;
using FinderSql::Literal;

namespace {

// True for a letter followed by a digit, in either case: "j45" and "J4" are codes, while "ja" and
// "j" are not.
bool isCodeText(const QString& t)
{
    if (t.size() < 2 || !t[1].isDigit()) return false;
    const QChar first = t[0].toUpper();
    return first >= u'A' && first <= u'Z';
}

// Each value goes through Literal before the values are joined with commas into an IN list.
QString inList(const QStringList& values)
{
    QStringList quoted;
    for (const QString& v : values) quoted << Literal(v);
    return quoted.join(QLatin1Char(','));
}

}  // namespace

// The clause appended to every statement: empty for Compat::None, otherwise a test that the chosen
// compatibility column is "Y".
QString ICD10FindLogic::compatPart() const
{
    switch (CompatMode) {
    case Compat::ICD10:
        return QStringLiteral(" and icd101.icd10compat = \"Y\"");
    case Compat::ICD10TM:
        return QStringLiteral(" and icd101.icd10tmcompat = \"Y\"");
    case Compat::None:
        break;
    }
    return {};
}

QStringList ICD10FindLogic::KeywordCodes(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() <= 2) return {};
    // An exact match on the keyword's name rather than LIKE, so a partial keyword finds no codes
    // here.
    return GetListFromQuery(QStringLiteral("select icd102.code from icd102,icd103 where icd102.kwcode=icd103.kwcode"
                                           " and icd103.name=") +
                            Literal(t));
}

QString ICD10FindLogic::statementFor(const QString& rawText, const QStringList& keywordCodes) const
{
    const QString text = rawText.trimmed();
    // A blank word search gives "" and search closes the rows; sub-code mode goes on with the
    // blank text, whose pattern matches every name.
    if (text.isEmpty() && SearchMode) return {};
    // w goes before each word's pattern: "%" matches the word anywhere in the name, while empty
    // matches only at its start; every pattern ends with "%".
    const QString w = FindAllWord ? QStringLiteral("%") : QString();
    const QString compat = compatPart();
    QString sql;
    if (isCodeText(text)) {
        // A code: "j45" lists the codes that begin so, in both passes (a code typed in the
        // sub-code pass may lie outside the first pass's group).
        sql = QStringLiteral("select * from icd101 where code like ") + Like(text, {}, QStringLiteral("%"));
        sql += compat + QStringLiteral(" order by icd101.code");
    } else if (!SearchMode) {
        // Sub-codes are rows with a non-empty code4 whose code begins with ParentCode and whose
        // English or Thai name matches the text.
        sql = QStringLiteral("select * from icd101 where (code4 is not null and code4<>\"\") and code like ") +
              Like(ParentCode, {}, QStringLiteral("%")) + QStringLiteral(" and ( name like ") +
              Like(text, w, QStringLiteral("%")) + QStringLiteral(" or tname like ") +
              Like(text, w, QStringLiteral("%")) + QStringLiteral(")") + compat +
              QStringLiteral(" order by icd101.code");
    } else if (text.endsWith(u'.')) {
        // A keyword a user added: "word."
        QString word = text.chopped(1);
        // One leading "." is also dropped, so ".asthma." searches the same keyword as "asthma.".
        if (word.startsWith(u'.')) word.remove(0, 1);
        // Keyword names match anywhere, with "%" on both sides whatever FindAllWord says, and
        // results sort by name.
        sql = QStringLiteral("select icd101.* from icd101,icd102,icd103 where icd101.code=icd102.code and "
                             "icd102.kwcode=icd103.kwcode and icd103.name like ") +
              Like(word, QStringLiteral("%"), QStringLiteral("%")) + compat + QStringLiteral(" order by icd101.name");
    } else {
        // A leading "." restricts the search to rows whose code4 is NULL.
        const bool groupsOnly = text.startsWith(u'.');
        QString rest = groupsOnly ? text.mid(1).trimmed() : text;
        // A lone "." becomes the word "-", so the statement always has a word to match.
        if (rest.isEmpty()) rest = QStringLiteral("-");
        const QString base = groupsOnly ? QStringLiteral("select * from icd101 where ( (code4 is NULL ) and ")
                                        : QStringLiteral("select * from icd101 where ( ");
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        const QStringList words = rest.split(blanks, Qt::SkipEmptyParts);
        // With two or more words only the first three count, and each must occur in the English
        // name: "a b c d" gives three name clauses joined by "and". The Thai name, Digit3 and
        // keyword codes play no part here.
        if (words.size() > 1) {
            QStringList parts;
            for (const QString& word : words.mid(0, 3))
                parts << QStringLiteral("name like ") + Like(word, w, QStringLiteral("%"));
            sql = base + QStringLiteral(" (") + parts.join(QStringLiteral(" and ")) + QStringLiteral(") ") +
                  QStringLiteral(")  ") + compat + QStringLiteral(" order by icd101.name ");
        } else {
            const QString word = words.value(0, rest);
            sql = base + QStringLiteral("  (name like ") + Like(word, w, QStringLiteral("%")) +
                  QStringLiteral(" or tname like ") + Like(word, w, QStringLiteral("%")) + QStringLiteral(") )");
            // One word: Digit3 keeps 3-character codes only; without it, the codes of a keyword
            // named exactly as the word are ORed in by code.
            if (Digit3)
                sql += QStringLiteral(" and length(icd101.code)=3") + compat + QStringLiteral(" order by icd101.name");
            else if (!keywordCodes.isEmpty())
                sql = base + QStringLiteral("  (name like ") + Like(word, w, QStringLiteral("%")) +
                      QStringLiteral(" or tname like ") + Like(word, w, QStringLiteral("%")) +
                      QStringLiteral(" or icd101.code in (") + inList(keywordCodes) + QStringLiteral(") ) )") + compat +
                      QStringLiteral(" order by icd101.name");
            else
                sql += compat + QStringLiteral(" order by icd101.name");
        }
    }
    // The limit is 50 rows when FindAllWord is set and 150 otherwise.
    return sql + (FindAllWord ? QStringLiteral(" limit 50") : QStringLiteral(" limit 150"));
}

bool ICD10FindLogic::search(const QString& text)
{
    // lastError is cleared first, so it is empty after every successful search.
    lastError.clear();
    try {
        // KeywordCodes runs its query only where statementFor can use the result: word search,
        // Digit3 off and a text that is not a code.
        const bool wantsKeywords = SearchMode && !Digit3 && !isCodeText(text.trimmed());
        const QString sql = statementFor(text, wantsKeywords ? KeywordCodes(text) : QStringList());
        if (sql.isEmpty()) {
            m_rows.close();
            return true;
        }
        m_rows.setData(Kevra_GetDataSet(sql));
        return true;
    } catch (const std::exception& e) {
        lastError = DialogService::describe(e).message;
        m_rows.close();
        return false;
    }
}

QString ICD10FindLogic::ParentText(const QString& code)
{
    const QString c = code.trimmed();
    auto nameOf = [](const QString& parent) {
        // The parent code is wrapped in single quotes before it is handed to LookupValue.
        return LookupValue(QStringLiteral("code"), QLatin1Char('\'') + parent + QLatin1Char('\''),
                           QStringLiteral("name"), QStringLiteral("icd101"));
    };
    // "J450" gives the name of "J45"; "J4501" gives "J45"'s name, " - ", then "J450"'s; codes of
    // any other length give "N/A".
    if (c.size() == 4) return nameOf(c.left(3));
    if (c.size() == 5) return nameOf(c.left(3)) + QStringLiteral(" - ") + nameOf(c.left(4));
    return QStringLiteral("N/A");
}

QString ICD10FindLogic::AddKeyword(const QString& code, const QString& keyword)
{
    const QString kw = keyword.trimmed();
    // The trimmed keyword is both the one checked and the one stored, so "  asthma " is stored as
    // "asthma".
    if (kw.isEmpty()) throw DataError(QStringLiteral("Invalid Keyword"));
    Connection& conn = GetMainConnection();
    // The keyword's row in icd103 has kwcode as its primary key: a code another workstation
    // took meanwhile fails the insert, and the next number is tried.
    for (int attempt = 0;; ++attempt) {
        // The maximum is taken over both tables, so a kwcode present in only one of them is still
        // never reused.
        const QString top = conn.query(QStringLiteral("select max(kwcode) from (select kwcode from icd102 union all "
                                                      "select kwcode from icd103) k"))
                                .value(0, 0)
                                .toString()
                                .trimmed();
        bool ok = false;
        const qlonglong last = top.toLongLong(&ok);
        // A maximum of "00041" gives "00042"; no rows or a non-numeric maximum start at "00001".
        const QString kwcode =
            top.isEmpty() || !ok ? QStringLiteral("00001") : KevraDMU::ZeroPadLeft(QString::number(last + 1), 5);
        // Both inserts share one transaction, so any failure rolls back both rows.
        conn.begin();
        try {
            conn.execute(QStringLiteral("insert into icd103 (kwcode,name) values (?,?)"), {kwcode, kw});
            conn.execute(QStringLiteral("insert into icd102 (kwcode,code) values (?,?)"), {kwcode, code});
            conn.commit();
            return kwcode;
        } catch (const DatabaseError& e) {
            conn.rollback();
            // A duplicate key is retried with a freshly read maximum, for at most 21 tries
            // (attempts 0 to 20); any other server error is rethrown at once.
            if (e.code() != 1062 || attempt >= 20) throw;  // 1062: duplicate key
        } catch (...) {
            conn.rollback();
            throw;
        }
    }
}
