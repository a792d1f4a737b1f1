#pragma once
// The login sequence: the first login after start and every change of user (the main
// window's Logout command). It reaches the main window only through `LoginSink`
// (core/Hooks.h), so a test runs the whole sequence without a main window.
class QWidget;

// Runs the login dialog over `parent`, then the online-user row, the automatic version
// check (which may start the updater and end the program), the greeting and the hospital
// settings.
void RunLoginSequence(QWidget* parent);

// Builds the dialog of the next login over `parent` ahead of time (the program does it behind
// its splash): made, styled, laid out and drawn once off the screen, so that when the login
// comes only showing it remains. The next RunLoginSequence over the same parent takes it.
void PrepareLoginDialog(QWidget* parent);
