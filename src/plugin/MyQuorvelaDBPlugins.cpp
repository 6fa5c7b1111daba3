/*
 * Passes the host's requests for actions, script classes and the configuration dialog on to the
 * code that provides them. Where an object is created for the host, lack of memory becomes a null
 * result, so that this exception does not cross into the host.
 */
#include "plugin/MyQuorvelaDBPlugins.h"

#include "plugin/Registry.h"
#include "plugin/SQLiteScriptClass.h"
#include "sqlite/lantiro/LantiroGlobalConfig.h"

#include <QSysInfo>

MyQuorvelaDBPlugins::MyQuorvelaDBPlugins()
{
    // Registers the resources explicitly, which Qt requires when they are linked in from a static
    // library.
    Q_INIT_RESOURCE(resources);
}

ActionItem* MyQuorvelaDBPlugins::createAction(int index, unsigned)
try {
    return createPrototype(index);
} catch (const std::bad_alloc&) {
    return nullptr;
}

void MyQuorvelaDBPlugins::setupScriptEngine(QScriptEngine* engine)
{
    registerSQLiteScriptClass(engine);
}

QDialog* MyQuorvelaDBPlugins::createConfigDialog(QWidget* parent)
try {
    return new LantiroGlobalConfig(parent);
} catch (const std::bad_alloc&) {
    return nullptr;
}

const char* qt_plugin_query_verification_data()
{
    // Static, because the caller receives a bare pointer into these bytes and they have to outlast
    // the call.
    static const QByteArray data =
        "pattern=QT_PLUGIN_VERIFICATION_DATA\nversion=4.8.7\ndebug=false\nbuildkey=" +
        QSysInfo::buildAbi().toLatin1();
    return data.constData();
}
