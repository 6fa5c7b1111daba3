#pragma once

#include <QStringList>

/// What stands in a shown or logged text for a password or another secret.
inline const QString passwordMask = QStringLiteral("********");

/// The passwords of a connection string, as they stand in it.
QStringList passwordsIn(const QString& text);

/// Each password masked, unless it only names a variable: "${NAME}" gives nothing away.
QString withPasswordsMasked(const QString& text);

/// What the user made of `shown`, with the passwords of `stored` put back where their masks still stand.
QString withPasswordsRestored(const QString& shown, const QString& stored);

/// `text` with each of `secrets` masked where it stands as a value: not inside a longer word, so that
/// the secret "x" leaves "unixODBC" alone.
QString withSecretsMasked(const QString& text, const QStringList& secrets);

/// Values that the log must never show: those taken from the environment and those of password
/// fields. They are kept for the life of the process, on any thread.
void keepSecret(const QString& value);
/// The text with every kept secret masked.
QString withKeptSecretsMasked(const QString& text);
/// Whether a kept secret stands anywhere in the text, also inside a longer word.
bool holdsKeptSecret(const QString& text);
