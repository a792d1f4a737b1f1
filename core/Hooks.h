#pragma once
// Every hook and sink through which one part of the program calls another that it must not
// include: the data module and the dialogs of core call the main window, and core calls the
// feature folders, only through these. Each is set once at start by the part named below
// and called by the part named below; an unset hook does nothing (or what its comment says).
// `ResetHooks()` clears them all (tests, and the main window when it goes away).
//
//   hook                    set by                          called by
//   KevraDMSink             main window (connectSinks)      data module (TKevraDM)
//   LoginSink               main window (connectSinks)      login dialog, login sequence
//   OnlineStateHook         main window                     access checks (KevraDMUAccess)
//   ExitProgramHook         main window                     check-new-version window
//   SetOnlineLoginNameHook  main window                     online login window
//   LoginSequenceHook       tests                           main window (first login, Logout)
//   ResyncVNHook            database-tools folder           visit lock / resync callers in core
//   DWLoginDialogHook       remote-call module              CheckDWLogin (KevraDMUHelpers)
#include <QString>
#include <functional>

class TMainForm;

// What the data module tells the main window.
struct KevraDMSinkT {
    // Appends one line to the message memo and makes the memo visible.
    std::function<void(const QString& line)> appendMessageLine;
    // The debug-text window (ShowDebugText).
    std::function<void(const QString& text)> showDebugText;
    // The DW connection state: the Online flag and the "Online"/"Offline" status item.
    std::function<void(bool online, const QString& caption)> setOnline;
    // Text of a panel of the main status bar (panels counted from 0).
    std::function<void(int panel, const QString& text)> setStatusPanelText;
    // The main window's own remote-function HTTP client gets the same server as the module.
    std::function<void(const QString& host, const QString& port)> setRemoteServer;
};
inline KevraDMSinkT KevraDMSink;

// What the login dialog and the login sequence ask of the main window.
struct LoginSinkT {
    // The assistant speaks (text, animation, stop first).
    std::function<void(const QString&, const QString&, bool)> agentSpeak;
    // The user name shown in the status bar.
    std::function<void(const QString&)> setUserStatus;
    // One line in the message memo.
    std::function<void(const QString&)> log;
    // The main window's title.
    std::function<void(const QString&)> setTitle;
    // The login was cancelled: the program closes (after the event that asked returns).
    std::function<void()> loginCancelled;
    // The updater has started: the program exits now.
    std::function<void()> exitForUpdate;
};
inline LoginSinkT LoginSink;

// Whether the DW connection is up, as the main window knows it; unset, the data module's
// own flag is used.
inline std::function<bool()> OnlineStateHook;
// The main window's Exit command.
inline std::function<void()> ExitProgramHook;
// The main window's OnlineLoginName.
inline std::function<void(const QString&)> SetOnlineLoginNameHook;
// Replaces the login sequence (the first login after start and the "Logout" command).
inline std::function<void(TMainForm&)> LoginSequenceHook;
// The visit resync.
inline std::function<void(const QString& VN)> ResyncVNHook;
// Shows the DW login dialog modally; it sets DWLoggedIn.
inline std::function<void()> DWLoginDialogHook;

inline void ResetHooks()
{
    KevraDMSink = {};
    LoginSink = {};
    OnlineStateHook = nullptr;
    ExitProgramHook = nullptr;
    SetOnlineLoginNameHook = nullptr;
    LoginSequenceHook = nullptr;
    ResyncVNHook = nullptr;
    DWLoginDialogHook = nullptr;
}
