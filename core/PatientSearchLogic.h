#pragma once
// The out-patient search without its window: by name, HN or citizen number, by postal
// address, and the chosen patient's visits and admissions.
//
// Name text: "สม" first names beginning so; "สม ใจ" first and last name beginnings; a leading
// blank searches last names only. A whole number is an HN: shorter than HNDigit it is tried
// with "00" and the last twenty era years in front and zero-padded; a text of 13 digits (or
// a citizen number with dashes) is also looked up as a citizen number in `ptcardno`, whose
// numbers may be stored with either dash layout. Every typed value reaches SQL escaped.
#include "platform/data/ClientDataSet.h"

#include <QDate>
#include <QStringList>

class PatientSearchLogic {
public:
    static constexpr int DefaultLimit = 100;
    // Largest number of rows of a search, 1 to 10000.
    int Limit = DefaultLimit;
    void setLimit(int limit) { Limit = std::clamp(limit, 1, 10000); }

    // The HNs a typed whole number may stand for (in the order tried, without repeats).
    static QStringList HNCandidates(const QString& number, int hnDigit, const QDate& today);
    // The name condition of a text that is not a whole number ("" for one that makes none).
    static QString NameCondition(const QString& text);
    // The text as the search reads it: a second blank in front of a leading one, blanks as ":".
    static QString Prepared(const QString& text);
    // The WHERE condition of the name/HN search, without the citizen-number look-up.
    QString conditionFor(const QString& text) const;
    // The whole search as one statement, the citizen-number look-up included.
    QString searchStatement(const QString& text) const;
    // Loads SimpleSearchQuery; an error empties it and is kept in lastError.
    bool search(const QString& text);

    // The address search: "house moo sub-district district province" (name beginnings); a
    // missing part falls back to the hospital's own area. Sets AddressStatus.
    bool searchAddress(const QString& text);
    QString AddressStatus;

    void loadVisits(const QString& HN);
    void loadAdmissions(const QString& HN);
    // "Ward : 01 : name" and "Dx : ..." of the current admission row.
    QString admissionWardText();
    QString admissionDxText();
    // "y ปี m เดือน d วัน" of the patient today, and "dd-mm-eeee : cardno".
    static QString AgeLine(const QString& HN);
    static QString CIDLine(const QString& HN);

    // The HN of the current row ("" when there is none).
    QString currentHN() const;

    ClientDataSet SimpleSearchQuery;
    ClientDataSet VisitCDS;
    ClientDataSet IptAdmCDS;
    QString lastError;

private:
    // The prepared text, a citizen number with dashes as its 13 digits.
    static QString searchText(const QString& text);
    // The condition of a prepared, non-blank text.
    QString preparedCondition(const QString& t) const;
    bool load(ClientDataSet& into, const QString& sql);
};
