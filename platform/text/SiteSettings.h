#pragma once
// The installation's own settings and secrets: ravelle-site.ini in the data folder,
// section [SITE], file mode 0600. Nothing here has a built-in value except the DW
// database and user names; a feature whose setting is missing says so and stops.
// A file that others can read (or that belongs to another user) is ignored, as ssh ignores
// an unprotected key: its secrets may already be known, and the owner must see that.
//
// Keys: CIPHER_PASSPHRASE, DW_HOST, DW_PORT, DW_DATABASE, DW_USER, DW_PASSWORD,
// REMOTE_SECURE_KEY, SOAP_USER, SOAP_PASSWORD, UPDATE_PUBLISHER_KEY, UPDATE_DESCRIPTOR_URL,
// REPORT_CENTER_ADMIN_LOGIN, SURVEILLANCE_DB_PASSWORD, STRUCTURE_EXPORT_PASSCODE,
// PABX_CAPTURE_FILE.
#include <QString>

class SiteSettings {
public:
    // The value, or `def` when the key is missing or empty. DW_DATABASE and DW_USER fall
    // back to "movelan_db" and "movelan_user" when no `def` is given. Every key reads as
    // missing while the file is refused (see refusal()).
    static QString value(const QString& key, const QString& def = {});
    // Writes the value; the file is made owner-only (0600) first, so writing also ends a
    // refusal for wide permissions.
    static void setValue(const QString& key, const QString& value);
    static QString path();  // <dataDir>/ravelle-site.ini
    static QString section() { return QStringLiteral("SITE"); }
    // A sentence for the user naming the missing key and where to set it; while the file is
    // refused, the refusal instead.
    static QString missingMessage(const QString& key);
    // Empty when the file is missing or private to this user; else why its settings are
    // ignored: readable or writable by group or others, or owned by another user (not root).
    static QString refusal();
};
