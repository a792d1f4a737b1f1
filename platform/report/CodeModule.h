#pragma once
// The programs a template's code module holds, in each of the forms templates store them:
//
//   - a `ProgramStream` binary property on the code module (TraCodeModule): a list of
//     programs, each its class name followed by its properties (ProgramName, Source,
//     ComponentName, EventName, ...) in the component stream's binary encoding, up to a zero
//     byte, each program alone or a list of its own; the list ends with a zero byte;
//   - program-info children of the code module with `raProgram.Source` (and
//     `raProgram.ProgramName`, `raProgram.ComponentName`, `raProgram.EventName`);
//   - children with a `SourceCode` property (a string or a list of lines): no component or
//     event of their own, their routines are found by handler name.
//
// Reading never changes the tree. setSource() changes a program's text and save() writes only
// the changed programs back: the rest of the module, the other programs of a ProgramStream
// included, keeps its stored bytes, and a module saved untouched is the module read.
//
//   report::CodeModule code(report.fileRoot());
//   for (const auto& p : code.programs()) ...   // objectName, eventName, programName, source
//   code.setSource(0, newText);
//   code.save(report.fileRoot());               // then Report::saveToBytes()
#include "platform/stream/StreamObject.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace report {

struct CodeProgram {
    enum class Form { SourceCode, ProgramInfo, ProgramStream };
    // The component or band the program handles an event of, by its stored name, and the
    // event ("BeforePrint", "OnCalc", "OnGetText" ...); both empty for declarations and
    // shared routines.
    QString objectName;
    QString eventName;
    // The routine the program declares ("" when it only declares variables or constants).
    QString programName;
    QString source;  // CR LF line ends, as stored
    Form form = Form::SourceCode;
    // Stored as the module's variables or constants (a TraVarProgram ... class): its
    // declarations are the module's globals, ahead of every routine.
    bool declarations = false;
};

class CodeModule {
public:
    CodeModule() = default;
    explicit CodeModule(const StreamObject& root) { read(root); }

    // Reads every code module in the tree (its programs in stored order). What cannot be read
    // (a ProgramStream that is not a program list) goes to problems(); the rest is still read.
    void read(const StreamObject& root);

    const QList<CodeProgram>& programs() const { return m_programs; }
    const QStringList& problems() const { return m_problems; }
    bool isEmpty() const { return m_programs.isEmpty(); }

    void setSource(int index, const QString& source);
    bool isModified() const;
    // Writes the changed programs into `root`, the tree they were read from, and reads it
    // again (nothing is then modified).
    void save(StreamObject& root);

    // All sources as the body of one unit: programs that only declare come first, then the
    // routines, each group in stored order. This is the text as stored (the designer shows it).
    QString unitSource() const;
    // The same unit as it runs: the module's variables and constants are its globals, whatever
    // form their program is stored in. A declarations program stored as a routine
    // (`procedure Variables; var Total: Currency; begin end;`) gives its declarations to the
    // unit; statements in its body stay a routine of that name. Line breaks stay where they
    // were, so a line of the unit is the line of the stored text.
    QString runSource() const;

    // Whether a program holds the module's variables or constants: stored as such (a
    // TraVar.../TraConst... class), or, where nothing tells its class, a program of no object
    // or event named `Variables`.
    static bool isVariablesProgram(const CodeProgram& p);
    // Whether a program comes first in the unit: the module's variables or constants, or a
    // program that declares no routine.
    static bool isDeclarations(const CodeProgram& p);
    // One program's source with a routine wrapper of its declarations taken off (see
    // runSource()); a source of another shape comes back as it is.
    static QString moduleDeclarations(const QString& source);

    // The name of the first routine a source declares, "" when none.
    static QString routineName(const QString& source);

private:
    struct Place {
        std::vector<int> path;  // child indices from the root to the object holding the text
        QString property;
        StreamValue::Type wire = StreamValue::Type::String;
        bool lines = false;       // a list of lines, not one string
        qsizetype valueAt = 0;    // ProgramStream: the Source value's bytes in the property
        qsizetype valueEnd = 0;
        bool modified = false;
    };

    void readObject(const StreamObject& o, std::vector<int>& path, bool inModule);
    void readProgramStream(const QByteArray& data, const std::vector<int>& path, const QString& owner);
    void add(CodeProgram p, Place place);

    QList<CodeProgram> m_programs;
    std::vector<Place> m_places;
    QStringList m_problems;
};

}  // namespace report
