// The programs of a template's code module in each stored form: read, changed, saved.
#include <gtest/gtest.h>

#include "platform/report/CodeModule.h"
#include "platform/report/Report.h"
#include "platform/text/Cp874.h"

namespace {

using report::CodeModule;
using report::CodeProgram;

// The binary encoding, written out by hand so that the reader is checked against bytes it did
// not make itself.
QByteArray shortText(const QByteArray& s) { return char(s.size()) + s; }
// Strings up to 255 bytes are tag 0x06 followed by shortText, which is a single length byte and
// then the bytes. Longer strings are tag 0x0C with a four-byte little-endian length; for 300 bytes
// that is 0C 2C 01 00 00.
QByteArray text(const QByteArray& s)
{
    if (s.size() <= 255) return "\x06" + shortText(s);
    QByteArray n(4, 0);
    for (int i = 0; i < 4; ++i) n[i] = char(quint8(s.size() >> (8 * i)));
    return "\x0C" + n + s;
}
// A property is its name as a short string followed by its value with its tag.
QByteArray textProp(const QByteArray& name, const QByteArray& value) { return shortText(name) + text(value); }

// component and event are left empty for a program that handles no event, and programBody then
// writes no event properties.
struct Program {
    QByteArray cls, name, source, component, event;
};

QByteArray programBody(const Program& p)
{
    // The class name comes first. ProgramType is tag 0x07 followed by the name ttProcedure.
    QByteArray b = text(p.cls) + textProp("ProgramName", p.name) + shortText("ProgramType") + "\x07" +
                   shortText("ttProcedure") + textProp("Source", p.source);
    if (!p.component.isEmpty())
        b += textProp("ComponentName", p.component) + textProp("EventName", p.event) + shortText("EventID") + "\x02\x21";
    // The zero ends this program's property list.
    return b + '\0';
}

// Each program a list of its own (closed by a zero of its own or not), or all of them in one
// list.
enum class Lists { One, EachOpen, EachClosed };
// With two programs, One gives 01 body1 body2 00. EachOpen gives 01 body1 01 body2 00, and
// EachClosed gives 01 body1 00 01 body2 00 00. Each body already ends in its own zero.
QByteArray programStream(const QList<Program>& programs, Lists lists)
{
    QByteArray b = lists == Lists::One ? QByteArray("\x01") : QByteArray();
    for (const Program& p : programs) {
        b += (lists == Lists::One ? QByteArray() : QByteArray("\x01")) + programBody(p);
        if (lists == Lists::EachClosed) b += '\0';
    }
    return b + '\0';
}

const QByteArray calc = "procedure Variable1OnCalc(var Value: Variant);\r\nbegin\r\n  Value := 1;\r\nend;";
const QByteArray before = "procedure DetailBeforePrint;\r\nbegin\r\n  Count := Count + 1;\r\nend;";

QList<Program> twoPrograms()
{
    return {{"TraEventHandler", "Variable1OnCalc", calc, "ppVariable1", "OnCalc"},
            {"TraEventHandler", "DetailBeforePrint", before, "ppDetailBand1", "BeforePrint"}};
}

// The module text is placed before the report's final end, so it must end its own lines.
QString withModule(const QString& module)
{
    return QStringLiteral("object ppReport1: TppReport\r\n"
                          "  object ppDetailBand1: TppDetailBand\r\n"
                          "    mmHeight = 10000\r\n"
                          "  end\r\n") +
           module + QStringLiteral("end\r\n");
}

// The stream becomes the binary ProgramStream property, written as upper-case hex in braces.
QString hexModule(const QByteArray& stream)
{
    return QStringLiteral("  object raCodeModule1: TraCodeModule\r\n    ProgramStream = {\r\n      ") +
           QString::fromLatin1(stream.toHex().toUpper()) + QStringLiteral("}\r\n  end\r\n");
}

// The first info has only a source and no event, so it is expected with an empty object, event and
// routine. The second joins its quoted pieces with #13#10 line breaks.
QString programInfoModule()
{
    return QStringLiteral(R"(  object raCodeModule1: TraCodeModule
    object raProgramInfo1: TraProgramInfo
      raClassName = 'TraVarProgramInfo'
      raProgram.Source = 'var Count: Integer;'
    end
    object raProgramInfo2: TraProgramInfo
      raClassName = 'TraEventHandler'
      raProgram.ProgramName = 'Variable1OnCalc'
      raProgram.ProgramType = ttProcedure
      raProgram.Source = 
        'procedure Variable1OnCalc(var Value: Variant);'#13#10'begin'#13#10'  Value := 1;'#13#10'end;'
      raProgram.ComponentName = 'ppVariable1'
      raProgram.EventName = 'OnCalc'
      raProgram.EventID = 33
    end
  end
)");
}

// The lines of SourceCode are expected joined with CRLF. The routine name is taken from the text
// itself, since nothing else names it.
QString sourceCodeModule()
{
    return QStringLiteral(R"(  object raCodeModule1: TraCodeModule
    object raProgramInfo1: TraProgramInfo
      SourceCode = (
        'procedure DetailBeforePrint;'
        'begin'
        'end;')
    end
  end
)");
}

StreamObject tree(const QString& textForm) { return ObjectStream::readTextString(textForm); }

TEST(CodeModule, ReadsEachStoredForm)
{
    struct Case {
        const char* what;
        QString module;
        QList<QStringList> expected;  // object, event, routine, source
    };
    const QString calcS = QString::fromLatin1(calc), beforeS = QString::fromLatin1(before);
    const QList<Case> cases = {
        {"program stream, each program a list",
         hexModule(programStream(twoPrograms(), Lists::EachOpen)),
         {{"ppVariable1", "OnCalc", "Variable1OnCalc", calcS},
          {"ppDetailBand1", "BeforePrint", "DetailBeforePrint", beforeS}}},
        {"program stream, each program a closed list",
         hexModule(programStream(twoPrograms(), Lists::EachClosed)),
         {{"ppVariable1", "OnCalc", "Variable1OnCalc", calcS},
          {"ppDetailBand1", "BeforePrint", "DetailBeforePrint", beforeS}}},
        {"program stream, one list",
         hexModule(programStream(twoPrograms(), Lists::One)),
         {{"ppVariable1", "OnCalc", "Variable1OnCalc", calcS},
          {"ppDetailBand1", "BeforePrint", "DetailBeforePrint", beforeS}}},
        {"program infos",
         programInfoModule(),
         {{"", "", "", "var Count: Integer;"}, {"ppVariable1", "OnCalc", "Variable1OnCalc", calcS}}},
        {"source code lines",
         sourceCodeModule(),
         {{"", "", "DetailBeforePrint", "procedure DetailBeforePrint;\r\nbegin\r\nend;"}}},
        {"no module", QString(), {}},
        // A module that never held a program: no program and nothing wrong.
        {"empty program list", hexModule(QByteArray(1, '\0')), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StreamObject root = tree(withModule(c.module));
        // Either form of the template reads alike.
        for (const StreamObject& t : {root, ObjectStream::readBinary(ObjectStream::writeBinary(root))}) {
            // Every case is read twice, once from the parsed text and once after a trip through
            // the binary form, with no problems and the programs in stored order.
            const CodeModule m(t);
            EXPECT_TRUE(m.problems().isEmpty()) << m.problems().join('\n').toStdString();
            ASSERT_EQ(m.programs().size(), c.expected.size());
            for (qsizetype i = 0; i < c.expected.size(); ++i) {
                const CodeProgram& p = m.programs()[i];
                EXPECT_EQ((QStringList{p.objectName, p.eventName, p.programName, p.source}), c.expected[i]);
            }
        }
    }
    // Declarations come first in the unit, whatever their stored place.
    CodeModule m(tree(withModule(QStringLiteral("  object raCodeModule1: TraCodeModule\r\n"
                                                 "    object a: TraProgramInfo\r\n"
                                                 "      SourceCode = 'procedure P; begin end;'\r\n"
                                                 "    end\r\n"
                                                 "    object b: TraProgramInfo\r\n"
                                                 "      SourceCode = 'var X: Integer;'\r\n"
                                                 "    end\r\n  end\r\n"))));
    // Declaration b is stored after a but comes first, and the parts are joined with CRLF.
    EXPECT_EQ(m.unitSource(), "var X: Integer;\r\nprocedure P; begin end;");
    // Also when a comment or string of the declarations speaks of a procedure.
    CodeModule c(tree(withModule(QStringLiteral("  object raCodeModule1: TraCodeModule\r\n"
                                                 "    object a: TraProgramInfo\r\n"
                                                 "      SourceCode = 'procedure P; begin end;'\r\n"
                                                 "    end\r\n"
                                                 "    object b: TraProgramInfo\r\n"
                                                 "      SourceCode = 'var X: Integer; { set by procedure P }'\r\n"
                                                 "    end\r\n"
                                                 "    object c: TraProgramInfo\r\n"
                                                 "      SourceCode = 'const S = ''function F'';'\r\n"
                                                 "    end\r\n  end\r\n"))));
    // A procedure named in b's comment, or function F inside c's string, must not make b or c
    // count as a routine. The doubled quote of the text form reads back as one quote.
    EXPECT_TRUE(c.unitSource().startsWith("var X: Integer; { set by procedure P }\r\nconst S = 'function F';\r\n"))
        << c.unitSource().toStdString();
}

// The module's variables stored as a routine are the unit's when it runs; the text shown
// stays as stored, and each line of the run text is the stored text's line.
TEST(CodeModule, VariablesStoredAsARoutineAreTheUnitsGlobalsWhenItRuns)
{
    // The routine named Variables only declares Total. The last loop passes six sources that
    // moduleDeclarations must return unchanged: one with a parameter list, one with a nested
    // routine, one whose body never ends, one with a comment or a string left open, and a bare var
    // section.
    const QByteArray handler = "procedure Handler;\r\nbegin\r\n  Total := Total + 1;\r\nend;";
    const QByteArray variables = "procedure Variables;\r\nvar\r\n  Total: Currency;\r\nbegin\r\nend;";
    for (const QString& module :
         {hexModule(programStream({{"TraEventHandler", "Handler", handler, "ppDetailBand1", "BeforePrint"},
                                   {"TraVarProgram", "Variables", variables, {}, {}}},
                                  Lists::EachClosed)),
          // Stored where nothing tells its class: known by its routine's name.
          QStringLiteral("  object raCodeModule1: TraCodeModule\r\n    object a: TraProgramInfo\r\n"
                         "      SourceCode = '%1'\r\n    end\r\n    object b: TraProgramInfo\r\n"
                         "      SourceCode = '%2'\r\n    end\r\n  end\r\n")
              .arg(QString::fromLatin1(handler).replace("\r\n", "'#13#10'"),
                   QString::fromLatin1(variables).replace("\r\n", "'#13#10'"))}) {
        const CodeModule m(tree(withModule(module)));
        ASSERT_EQ(m.programs().size(), 2);
        // The variables routine comes first, even though it is stored second.
        EXPECT_EQ(m.unitSource(), QString::fromLatin1(variables + "\r\n" + handler));
        EXPECT_EQ(m.runSource(), QString::fromLatin1("\r\nvar\r\n  Total: Currency;\r\n\r\n\r\n" + handler));
    }
    // Other shapes, and text the language cannot read, run as they are stored.
    for (const char* source : {"procedure Variables(var V: Variant);\r\nbegin\r\nend;",
                               "procedure Variables;\r\nprocedure Inner;\r\nbegin\r\nend;\r\nbegin\r\nend;",
                               "procedure Variables;\r\nvar X: Integer;\r\nbegin\r\n  X := 1;",
                               "procedure Variables;\r\nvar X: Integer; { begin end;\r\nbegin\r\nend;",
                               "procedure Variables;\r\nconst S = 'begin end;\r\nbegin\r\nend;",
                               "var X: Integer;"})
        EXPECT_EQ(CodeModule::moduleDeclarations(QString::fromLatin1(source)), QString::fromLatin1(source)) << source;
}

// The stream's two programs and the two program infos add up to four programs. Saving a module
// that was not changed must give back exactly the bytes that were loaded, in both binary and text
// form.
TEST(CodeModule, UntouchedTemplateSavesItsOwnBytesAndAChangeOnlyItsProgram)
{
    const QByteArray stream = programStream(twoPrograms(), Lists::EachOpen);
    const QByteArray binary = ObjectStream::writeBinary(tree(withModule(hexModule(stream) + programInfoModule())));
    for (bool textForm : {false, true}) {
        SCOPED_TRACE(textForm ? "text form" : "binary form");
        const QByteArray stored = textForm ? ObjectStream::binaryToText(binary) : binary;
        report::Report r;
        ASSERT_TRUE(r.loadFromBytes(stored)) << r.errorString().toStdString();
        CodeModule m(r.fileRoot());
        ASSERT_EQ(m.programs().size(), 4);
        m.save(r.fileRoot());
        EXPECT_EQ(r.saveToBytes(textForm), stored);

        // A longer second program of the stream, a new text for the program info.
        const QString longer = QStringLiteral("procedure DetailBeforePrint;\r\nbegin\r\n") +
                               QStringLiteral("  Count := Count + 1; // ฝ่ายเวชระเบียน\r\n").repeated(10) +
                               QStringLiteral("end;");
        // Index 1 is the stream's second program and index 3 is the second program info. Each Thai
        // line is about 40 bytes in the one-byte code page, so the ten lines pass 255 and need the
        // long-string tag.
        m.setSource(1, longer);
        m.setSource(3, QStringLiteral("procedure Variable1OnCalc(var Value: Variant);\r\nbegin\r\nend;"));
        EXPECT_TRUE(m.isModified());
        m.save(r.fileRoot());
        // save clears isModified, so a second save without changes writes nothing new.
        EXPECT_FALSE(m.isModified());
        report::Report again;
        ASSERT_TRUE(again.loadFromBytes(r.saveToBytes(textForm)));
        const CodeModule read(again.fileRoot());
        ASSERT_EQ(read.programs().size(), 4);
        EXPECT_EQ(read.programs()[0].source, QString::fromLatin1(calc));
        EXPECT_EQ(read.programs()[1].source, longer);
        EXPECT_EQ(read.programs()[1].objectName, "ppDetailBand1");
        EXPECT_EQ(read.programs()[3].source, "procedure Variable1OnCalc(var Value: Variant);\r\nbegin\r\nend;");
        // The stream changed only in the program's source: the first program and the second's
        // other properties are the bytes they were; the longer text is a long string.
        const QByteArray saved = again.fileRoot().child(u"raCodeModule1")->binaryProp(u"ProgramStream");
        // The extra one is the 0x01 that opens the first program's list in the EachOpen form.
        const qsizetype firstEnd = programBody(twoPrograms()[0]).size() + 1;
        EXPECT_EQ(saved.left(firstEnd), stream.left(firstEnd));
        EXPECT_TRUE(saved.contains(text(Cp874::encode(longer))));
        // After the longer source come the second program's event properties, unchanged, then its
        // own zero and the stream's final zero.
        EXPECT_TRUE(saved.endsWith(textProp("ComponentName", "ppDetailBand1") + textProp("EventName", "BeforePrint") +
                                   shortText("EventID") + "\x02\x21" + '\0' + '\0'));
    }
}

TEST(CodeModule, DamagedProgramStreamIsAProblemAndTheRestIsRead)
{
    const QByteArray good = programStream(twoPrograms(), Lists::EachOpen);
    // The damaged streams are the good stream cut in half, a lone string equal to text("abc") with
    // no list, a four-byte list that is no program body, and the good stream without its final
    // zero.
    const QList<QByteArray> damaged = {good.left(good.size() / 2), QByteArray("\x06\x03" "abc"),
                                       QByteArray("\x01\x02\x05\x00", 4), good.left(good.size() - 1)};
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.toHex().left(40).toStdString());
        const CodeModule m(tree(withModule(hexModule(bytes) + sourceCodeModule())));
        // Each damaged stream gives exactly one problem. The SourceCode program info beside it is
        // still read as the only program.
        ASSERT_EQ(m.problems().size(), 1);
        EXPECT_TRUE(m.problems()[0].startsWith("The code of raCodeModule1 cannot be read")) << m.problems()[0].toStdString();
        ASSERT_EQ(m.programs().size(), 1);
        EXPECT_EQ(m.programs()[0].programName, "DetailBeforePrint");
    }
}

}  // namespace
