/*
 * Gets from a connection string or a link of the graph to an open OLE DB session. A data source is
 * created first, by the SAS provider directly or by the Data Links service from the string, and
 * createSession then initialises it and asks it for the session. Links go through the same two
 * steps, with their user and password added and with retries. The rest asks an open data source
 * for its engine's name, ties a session to the stopping of the run, and serves the dialogs. The
 * step numbers in the log tell which call failed.
 */
#include "connections/OleDBConnection.h"

#include "common/Pause.h"
#include "common/SqliteGuard.h"
#include "connections/ODBCConnection.h"
#include "connections/OleDBErrors.h"
#include "datalinks/Classes.h"
#include "datalinks/DataLinksDialog.h"
#include "host/GlobalParameters.h"
#include "host/MainUI.h"
#include "host/Secrets.h"

#include <QComboBox>

#include <span>

namespace {

// The provider is created by its class identifier, and the location is set as its data source
// property. That has to happen before createSession calls Initialize, since the properties of this
// set take effect when the data source is initialised.
bool createSasDataSource(QString location, ComPtr<IUnknown>& dataSource, const char* label)
{
    const TextVariant value(location.replace('/', '\\'));
    DBPROP property{.dwPropertyID = DBPROP_INIT_DATASOURCE, .vValue = value};
    DBPROPSET set{&property, 1, DBPROPSET_DBINIT};
    CLSID id;
    ComPtr<IDBProperties> properties;
    return oleDBFailed(CLSIDFromString(u"{0221264D-F909-4872-B7E6-B108D3FC8E8B}", &id), label, 111) ||
           oleDBFailed(
               CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IDBInitialize, dataSource.put()),
               label, 112) ||
           oleDBFailed(dataSource.query(properties), label, 113) ||
           oleDBFailed(properties->SetProperties(1, &set), label, 114);
}

// The service finds the provider from the string and returns a data source that is not initialised
// yet, so a wrong password shows up only in createSession. The passwords are registered first,
// before any call whose message could reach the log.
bool createDataSource(const QString& connectionString, ComPtr<IUnknown>& dataSource, const char* label)
{
    // A provider's message may quote them.
    for (const QString& password : passwordsIn(connectionString))
        keepSecret(password);
    // The provider for ODBC drivers runs SQLite's in the process, as readODBC does.
    guardSchemasOfEveryConnection();
    ComPtr<IDataInitialize> service;
    return oleDBFailed(CoCreateInstance(CLSID_MSDAINITIALIZE, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IDataInitialize, service.put()),
                       label, 121) ||
           oleDBFailed(service->GetDataSource(nullptr, CLSCTX_INPROC_SERVER, oleText(connectionString),
                                              IID_IDBInitialize, dataSource.put()),
                       label, 122);
}

bool createSession(const ComPtr<IUnknown>& dataSource, ComPtr<IOpenRowset>& session, const char* label,
                   ComPtr<IDBInitialize>* initialized = nullptr)
{
    ComPtr<IDBInitialize> initializer;
    ComPtr<IDBCreateSession> factory;
    if (oleDBFailed(dataSource.query(initializer), label, 131) ||
        oleDBFailed(initializer->Initialize(), label, 132) ||
        oleDBFailed(dataSource.query(factory), label, 133) ||
        oleDBFailed(factory->CreateSession(nullptr, IID_IOpenRowset, session.put()), label, 134))
        return true;
    // Handed out only after all four steps have succeeded, so a failure leaves the caller's
    // pointer as it was.
    if (initialized)
        *initialized = initializer;
    return false;
}

/// In quotes where it would otherwise end early, lose its blanks or pass for a quoted one.
QString settingValue(QString value)
{
    // A value a;b"c becomes "a;b""c": enclosed in double quotes, with those inside it doubled. A
    // value without such characters, or blanks at its ends, passes unchanged.
    const bool isPlain = value == value.trimmed() && !value.startsWith('{') && !value.contains(';') &&
                         !value.contains('"') && !value.contains('\'');
    return isPlain ? value : '"' + value.replace('"', "\"\"") + '"';
}

QString connectionStringOf(const ConnectionLink& link, const GlobalParameters& parameters)
{
    // The string is expanded before it is searched, so a user or password that comes in through a
    // parameter counts as given.
    const QString given = parameters.expandString2(link.connectionString);
    QString text = given;
    const auto addUnlessGiven = [&](const QString& key, const QString& value) {
        // What the string itself says wins over the link's fields. The semicolon in the search
        // keeps a longer key that merely ends in the same words from matching. With "Provider=x"
        // and the user me, the result is "Provider=x;User ID=me".
        if (!given.contains(';' + key, Qt::CaseInsensitive))
            text += (text.endsWith(';') ? "" : ";") + key + settingValue(parameters.expandString2(value));
    };
    if (!link.user.isEmpty())
        addUnlessGiven("User ID=", link.user);
    // An empty user is left out, but an empty password is added when the link is set to send one.
    if (link.sendPassword)
        addUnlessGiven("Password=", link.password);
    return text;
}

} // namespace

bool openOleDBConnectionString(const QString& connectionString, const GlobalParameters* parameters,
                               ComPtr<IOpenRowset>& session, const char* label,
                               ComPtr<IDBInitialize>* dataSource)
{
    session.reset();
    // COM must be initialised on the calling thread before any object is created. A repeated call
    // gives S_FALSE, which is a success code.
    if (oleDBFailed(CoInitialize(nullptr), label, 101))
        return true;
    ComPtr<IUnknown> created;
    const bool failed =
        connectionString.startsWith("Provider=sas.LocalProvider;")
            ? createSasDataSource(connectionString.mid(sizeof sasConnectionPrefix - 1), created, label)
            : createDataSource(parameters->expandString2(connectionString), created, label);
    return failed || createSession(created, session, label, dataSource);
}

QString oleDBDbmsName(const ComPtr<IDBInitialize>& dataSource)
{
    ComPtr<IDBProperties> properties;
    const DBPROPID id = DBPROP_DBMSNAME;
    const DBPROPIDSET asked{&id, 1, DBPROPSET_DATASOURCEINFO};
    unsigned count = 0;
    DBPROPSET* sets = nullptr;
    // A provider that cannot tell its name is no error for the caller, so these failures are not
    // logged and just give an empty name.
    if (!dataSource || FAILED(dataSource.query(properties)) ||
        FAILED(properties->GetProperties(1, &asked, &count, &sets)))
        return {};
    QString name;
    for (DBPROPSET& set : std::span(sets, count)) {
        for (DBPROP& property : std::span(set.rgProperties, set.cProperties)) {
            // The type is checked because a provider may leave the value empty or of another type,
            // and bstrVal has a meaning only for VT_BSTR.
            if (property.dwPropertyID == DBPROP_DBMSNAME && property.vValue.vt == VT_BSTR)
                name = fromOleText(property.vValue.bstrVal);
            // The provider allocated all of this for the caller to free, from the inside out: the
            // values, then each set's array of properties, then the array of sets.
            VariantClear(&property.vValue);
        }
        CoTaskMemFree(set.rgProperties);
    }
    CoTaskMemFree(sets);
    return name;
}

bool openOleDBConnection(const QString& linkName, const GlobalParameters* parameters,
                         ComPtr<IOpenRowset>& session, const char* label, ComPtr<IDBInitialize>* dataSource)
{
    // Emptied before anything can fail, so an undefined link does not leave the caller with an
    // earlier session.
    session.reset();
    if (dataSource)
        dataSource->reset();
    const int index = parameters->getIdxOleDBConnection(linkName);
    if (index < 0) {
        MainUI::addLog(LogError, QString("ERROR OleDB: Connection named '%1' is undefined.").arg(linkName) +
                                     undefinedLinkHelp(linkName, parameters->oleDBLinks, "OLE DB"));
        return true;
    }
    if (oleDBFailed(CoInitialize(nullptr), label, 102))
        return true;

    // Composed once, ahead of the retries, so all of them use the same string.
    const QString connectionString = connectionStringOf(parameters->oleDBLinks.links[index], *parameters);
    // One full try, from creating the data source to the session. The data source is local to the
    // try, so a failed one is released before the pause and the next try starts afresh.
    const auto attemptFails = [&] {
        ComPtr<IUnknown> created;
        return createDataSource(connectionString, created, label) ||
               createSession(created, session, label, dataSource);
    };
    const int seconds = parameters->oleDBLinks.secondsBetweenAttempts;
    // As for ODBC, the attempts are retries after the first try: 0 means a single try without a
    // pause, 1 means up to two.
    for (unsigned left = parameters->oleDBLinks.attempts; attemptFails();) {
        if (left-- == 0)
            return true;
        MainUI::addLog(LogWarning,
                       QString("OleDB Connection Failed: Sleeping for %1 seconds...").arg(seconds));
        // A stop during the pause ends the retries and is returned as a failure.
        if (pauseUnlessStopped(*parameters, std::chrono::seconds(seconds)))
            return true;
        MainUI::addLog(LogWarning, QString("OleDB: Retrying connection (#attempts left:%1)...").arg(left));
    }
    return false;
}

QString promptOleDBConnectionString(const char* label)
{
    DataLinksDialog dialog(MainUI::window());
    return oleDBFailed(dialog.prompt(), label, 141) ? QString() : dialog.connectionString();
}

void interruptWhenStopped(const ComPtr<IOpenRowset>& session, const GlobalParameters& parameters)
{
    // Not every provider offers this interface; without it the session is left as it is, and
    // nothing is logged. The condition refers to the parameters, which must therefore live as long
    // as it may be asked.
    ComPtr<IInterruptible> interruptible;
    if (!FAILED(session.query(interruptible)))
        interruptible->InterruptWhen(
            [&parameters] { return parameters.runningState == RunningState::Stopped; });
}

bool fillOleDBLinkCombo(QComboBox* combo, const QString& linkName, const GlobalParameters* parameters)
{
    // Here the combo is neither cleared nor disabled, unlike in fillODBCLinkCombo, which does both
    // when the graph has no links.
    if (parameters->oleDBLinks.links.isEmpty())
        return true;
    // Asked first: filling the combo sends signals, whose slots may change the caller's name.
    const int index = parameters->getIdxOleDBConnection(linkName);
    combo->setEnabled(true);
    combo->clear();
    for (const ConnectionLink& link : parameters->oleDBLinks.links)
        combo->addItem(link.name);
    combo->setCurrentIndex(index);
    return index < 0;
}
