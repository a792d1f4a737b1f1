// Host functions as the report language needs them: var parameters and precedence over a
// built-in routine of the same name.
#include "platform/script/ScriptInterpreter.h"

#include <gtest/gtest.h>

using namespace script;

TEST(ScriptHostFunction, VarArgumentsReachTheCallersVariablesAndHostNamesWinOverBuiltins)
{
    Interpreter in;
    QString seen;
    // {0, 1} marks the var parameters, so the swap is written back into x and y. Returning true
    // makes the if branch run.
    in.registerFunction("Swap",
                        [](Args& a) {
                            std::swap(a[0], a[1]);
                            return Value(true);
                        },
                        {0, 1});
    in.registerFunction("Touch", [](Args& a) {
        // Touch has no var list, so this assignment does not reach x.
        a[0] = Value(99);  // not a var parameter: the caller's variable stays
        return Value();
    });
    // The host-registered InputQuery is the one the script calls, even though a built-in routine
    // has the same name.
    in.registerFunction("InputQuery", [](Args& a) { return Value(a[0].toString() + "/" + a[1].toString()); });
    in.registerFunction("Emit", [&](Args& a) {
        seen += a[0].toString() + ";";
        return Value();
    });
    ASSERT_TRUE(in.runProgram("program p; var x, y: integer; begin x := 1; y := 2;"
                              " if Swap(x, y) then Emit(IntToStr(x) + ',' + IntToStr(y));"
                              " Swap(x, y); Emit(IntToStr(x)); Touch(x); Emit(IntToStr(x));"
                              " Emit(InputQuery('a', 'b')); end."))
        << in.errorText().toStdString();
    // Swap gives "2,1", the second Swap restores x to "1", Touch leaves it at "1", and InputQuery
    // returns "a/b".
    EXPECT_EQ(seen, "2,1;1;1;a/b;");
}

TEST(ScriptHostFunction, CallHandsBackVarParameters)
{
    Interpreter in;
    ASSERT_TRUE(in.load("unit u; interface procedure Fill(var a: integer; var s: string; b: integer);"
                        " implementation procedure Fill(var a: integer; var s: string; b: integer);"
                        " begin a := a + b; s := s + '!'; b := 0; end; end."))
        << in.errorText().toStdString();
    // hasRoutine matches names regardless of case.
    EXPECT_TRUE(in.hasRoutine("FILL"));
    EXPECT_FALSE(in.hasRoutine("Empty"));
    Args args{Value(1), Value(QStringLiteral("x")), Value(5)};
    // call writes var results back into args: a becomes 1+5=6 and s becomes "x!", while b is not
    // written back.
    ASSERT_TRUE(in.call("Fill", args)) << in.errorText().toStdString();
    EXPECT_EQ(args[0].toInt(), 6);
    EXPECT_EQ(args[1].toString(), "x!");
    EXPECT_EQ(args[2].toInt(), 5);  // a value parameter stays the caller's
}
