#pragma once
// The login sequence of the main window: the first login after start and every change of
// user, run by the main window's Logout command.
class TMainForm;

void RunLoginSequence(TMainForm& form);
