#pragma once
// The envelope and letter print without windows: the health offices of a type and province
// with their addresses, and the four fixed templates that print their envelopes and letters.
#include "platform/data/ClientDataSet.h"

#include <QString>
#include <QStringList>

class TLetterPrintLogic {
public:
    // The hospital's own templates this window prints (their SQL picks the offices).
    static const QString EnvelopeTemplate;       // one office: P1 = hospcode
    static const QString LetterTemplate;         // one office: P1 = hospcode
    static const QString AllEnvelopesTemplate;   // P1 = office type, P2 = province code
    static const QString AllLettersTemplate;     // P1 = office type, P2 = province code

    ClientDataSet hospcodeCDS;
    ClientDataSet chwCDS;       // chwpart, chwname
    ClientDataSet hosptypeCDS;  // hosptype

    // The two choice lists: office types, and provinces as "chwpart:chwname".
    void loadChoices();
    QStringList hosptypeItems() const;
    QStringList chwItems() const;
    // The code a choice stands for: its first ":"-separated field.
    static QString choiceCode(const QString& choice);

    // The offices of that type in that province, by name; returns their number.
    int show(const QString& hosptypeid, const QString& chwid);

    // The current office's envelope or letter; nothing when the list is empty.
    void printSelectedEnvelope(const QString& printer);
    void printSelectedLetter(const QString& printer);
    // Every office of the type and province, `copies` times (nothing for 0 or less).
    static void printAllEnvelopes(const QString& hosptypeid, const QString& chwid, int copies, const QString& printer);
    static void printAllLetters(const QString& hosptypeid, const QString& chwid, int copies, const QString& printer);

private:
    void printSelected(const QString& templateName, const QString& printer);
    static void printAll(const QString& templateName, const QString& hosptypeid, const QString& chwid, int copies,
                         const QString& printer);
};
