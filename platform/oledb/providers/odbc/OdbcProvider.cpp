#include "odbcprovider/OdbcProvider.h"

#include "odbcapi/Catalogue.h"
#include "odbcprovider/OdbcErrors.h"
#include "odbcprovider/OdbcSession.h"
#include "provider/DataSource.h"

#include <QRegularExpression>

namespace {

class OdbcDataSource : public DataSource {
    HRESULT connect() override
    {
        auto link = std::make_shared<OdbcLink>();
        OdbcConnection& connection = link->connection;
        if (connection.allocate() != OdbcConnection::Failure::None || !SQL_SUCCEEDED(logIn(connection)))
            return raiseOdbcError(connection.diagnostics(), E_FAIL);
        dbms = connectionInfoText(connection, SQL_DBMS_NAME);
        unusedLink = link;
        return S_OK;
    }

    QString dbmsName() const override { return dbms; }

    /// Each session has a connection of its own; the first takes the one that proved the settings.
    HRESULT openSession(IID wanted, IUnknown** session) override
    {
        const HRESULT result = unusedLink ? S_OK : connect();
        return FAILED(result) ? result : createObject<OdbcSession>(wanted, session, std::move(unusedLink));
    }

    bool acceptsRowsetProperty(DBPROPID) const override { return true; }

    SQLRETURN logIn(OdbcConnection& connection) const
    {
        const QString dsn = property(DBPROP_INIT_DATASOURCE);
        const QString settings = property(DBPROP_INIT_PROVIDERSTRING);
        const QString user = property(DBPROP_AUTH_USERID);
        const QString password = property(DBPROP_AUTH_PASSWORD);
        if (settings.isEmpty() && !dsn.isEmpty())
            return connection.connect(dsn, user, password);

        QStringList all = {settings};
        if (!dsn.isEmpty())
            all.prepend(odbcSetting("DSN", dsn));
        // SQLite's driver has no logins and knows no braces: it would take a part of the value for a setting.
        static const QRegularExpression sqliteDriver(R"((^|;)driver=[^;]*sqlite)",
                                                     QRegularExpression::CaseInsensitiveOption);
        const bool hasLogins = !settings.contains(sqliteDriver);
        if (hasLogins && !user.isEmpty())
            all.append(odbcSetting("UID", user));
        if (hasLogins && !password.isEmpty())
            all.append(odbcSetting("PWD", password));
        return connection.connect(all.join(';'));
    }

    std::shared_ptr<OdbcLink> unusedLink;
    QString dbms;
};

} // namespace

HRESULT createOdbcDataSource(IID wanted, IUnknown** dataSource)
{
    return createObject<OdbcDataSource>(wanted, dataSource);
}

QString odbcSetting(const QString& key, const QString& value)
{
    // PostgreSQL's driver decodes '%' and '+' in a password that has no braces, and keeps those of other
    // values.
    const bool isPassword = key.compare("PWD", Qt::CaseInsensitive) == 0;
    const bool isPlain = !value.contains(';') && !value.startsWith('{') && value == value.trimmed() &&
                         !(isPassword && (value.contains('%') || value.contains('+')));
    return key + '=' + (isPlain ? value : '{' + QString(value).replace('}', "}}") + '}');
}
