#pragma once
// The ICD-10 look-up without its window: by words of the English or Thai name, by a user
// keyword (a word followed by "."), by the code itself ("j45"), or the sub-codes of a
// parent code. "Check compat" restricts every kind of search to the codes compatible with
// ICD-10 or ICD-10-TM.
#include "platform/data/ClientDataSet.h"

#include <QStringList>

class ICD10FindLogic {
public:
    enum class Compat { None, ICD10, ICD10TM };

    // True: the word search; false: the sub-codes of ParentCode.
    bool SearchMode = true;
    QString ParentCode;
    bool FindAllWord = true;  // words anywhere in the name (limit 50), else at its start (limit 150)
    Compat CompatMode = Compat::None;
    bool Digit3 = true;  // one-word searches give 3-character codes only

    // The statement for the text; "" when the text asks for no search. `keywordCodes` are
    // the codes whose keyword is named exactly as the text (KeywordCodes).
    QString statementFor(const QString& text, const QStringList& keywordCodes) const;
    // The codes tied to a keyword named exactly `text` (none for texts of 2 characters or less).
    static QStringList KeywordCodes(const QString& text);

    // Runs the search; an error leaves no rows (never the previous search's) and is kept.
    bool search(const QString& text);
    ClientDataSet& rows() { return m_rows; }
    QString lastError;

    // The label of the current row's parent groups: "N/A", the 3-character parent's name, or
    // the 3- and 4-character parents' names joined by " - ".
    static QString ParentText(const QString& code);

    // Adds a search keyword for a code: one icd103 row (the keyword) and one icd102 row (its
    // code) in one transaction, under a new kwcode that no other workstation can take.
    // Returns the new kwcode; throws DataError "Invalid Keyword" for a blank keyword, or the
    // server's error (nothing is stored then).
    static QString AddKeyword(const QString& code, const QString& keyword);

private:
    QString compatPart() const;
    ClientDataSet m_rows;
};
