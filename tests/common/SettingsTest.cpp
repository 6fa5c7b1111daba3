#include "common/Settings.h"
#include "common/SettingsFile.h"
#include "support/Assertions.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <random>

namespace {

class Settings : public testing::Test {
protected:
    Settings() { QDir().mkpath(QFileInfo(path).absolutePath()); }
    ~Settings() override { QFile::remove(path); }

    void write(const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.flush();
        // The store reads the file again only when its size or time has changed.
        file.setFileTime(QDateTime::currentDateTime().addSecs(++writes), QFileDevice::FileModificationTime);
    }

    QByteArray content() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    /// Each key as the settings store reads it, and as `settingText` does.
    static QMap<QString, std::pair<QVariant, QString>> everything()
    {
        QMap<QString, std::pair<QVariant, QString>> values;
        const QSettings store = pluginSettings();
        for (const QString& key : store.allKeys())
            values[key] = {store.value(key), settingText(key)};
        return values;
    }

    const QString path = pluginSettings().fileName();
    int writes = 0;
};

/// How the store reads a value: the parts of a list, or the one text.
QStringList storeParts(const QVariant& value)
{
    return value.userType() == QMetaType::QStringList ? value.toStringList() : QStringList{value.toString()};
}

// Typed by hand, or written by the settings store itself.
const std::pair<const char*, const char*> spellings[] = {
    {"pa,ss", "pa,ss"},
    {"me@x.org,other", "me@x.org,other"},
    {"a.xml, \"b, c.xml\", d", "a.xml, b, c.xml, d"},
    {" a , b ,c  ", "a , b ,c"},
    {"x,\"y, z\",\\\\w", "x,y, z,\\w"},
    {"a,b ; a comment", "a,b"},
    {"a,b\\\nc,d", "a,bc,d"},
    {"a,b\\\r\nc", "a,bc"},
    {"a,\"b\nc\",d", "a,b\nc,d"},
    {"caf\\xe9,1", "caf\u00e9,1"},
    {"\\x41\\x42,\\101", "AB,A"},
    {"\"quoted ,\" , \" blank \"", "quoted ,,  blank "},
    {"a\\ ,b\\t", "a,b\t"},
    {"a,,b,", "a,,b,"},
    {",", ","},
    {"\"\"", ""},
    {"plain text", "plain text"},
    {"\"a \" x", "a x"},
    {"@@at,b", "@@at,b"},
};

} // namespace

TEST_F(Settings, AreReadAsTheStoreReadsThem)
{
    for (const auto& [spelling, text] : spellings) {
        SCOPED_TRACE(spelling);
        write(QByteArray("[G]\nk=") + spelling + "\nz=1\n");
        const QVariant stored = pluginSettings().value("G/k");
        const std::optional<SettingsValue> read = SettingsFile(content()).value("G/k");
        ASSERT_TRUE(read);
        if (!QByteArray(spelling).startsWith("@")) {
            EXPECT_EQ(read->parts, storeParts(stored));
        }
        EXPECT_EQ(read->text(), text);
        EXPECT_EQ(SettingsFile(content()).value("G/z")->text(), "1");
    }
}

TEST_F(Settings, AWriteLeavesEveryOtherValueAsItStood)
{
    QByteArray file = "; typed by hand\r\n"
                      "LantiroAdminPassword=pa,ss\r\n"
                      "LantiroAdminEmail = me@x.org,other ; the second\r\n"
                      "recentGraphs=a.xml, \"b, c.xml\", d\r\n";
    int i = 0;
    for (const auto& [spelling, text] : spellings)
        file += "typed" + QByteArray::number(i++) + '=' + spelling + "\r\n";
    file += "\r\n[GIS]\r\ncomponentsUrl=https://a.example/?x=1,2\r\n\r\n[keyword]\r\nlist=select\r\n";
    write(file);
    const auto before = everything();
    ASSERT_EQ(before["LantiroAdminPassword"].second, "pa,ss");

    // A new key of the general section, one of a section, and one of a new section.
    const std::tuple<QString, QString, QByteArray, QByteArray> added[] = {
        {"LantiroServerURL", "http://h/", "LantiroServerURL=http://h/\r\n", "\r\n[GIS]"},
        {"GIS/componentsSha256", "ab, c", "componentsSha256=\"ab, c\"\r\n", "\r\n[keyword]"},
        {"WebMap/key", "k\"y", "\r\n[WebMap]\r\nkey=k\\\"y\r\n", ""},
    };
    for (const auto& [key, value, line, before] : added) {
        SCOPED_TRACE(key.toStdString());
        const QByteArray old = content();
        ASSERT_TRUE(setSetting(key, value));
        const int at = before.isEmpty() ? old.size() : old.indexOf(before);
        EXPECT_EQ(content(), QByteArray(old).insert(at, line));
    }
    auto after = everything();
    for (const char* added : {"LantiroServerURL", "GIS/componentsSha256", "WebMap/key"})
        after.remove(added);
    EXPECT_EQ(after, before);

    // A key that stands in the file: only its value changes, and a value that it holds already stays
    // as it was typed.
    const QByteArray old = content();
    ASSERT_TRUE(setSetting("LantiroAdminEmail", "you@x.org"));
    EXPECT_EQ(content(), QByteArray(old).replace("me@x.org,other ;", "you@x.org ;"));
    ASSERT_TRUE(setSetting("keyword/list", QVariantList{"select"}));
    ASSERT_TRUE(setSetting("typed0", "pa,ss"));
    EXPECT_EQ(content(), QByteArray(old)
                             .replace("me@x.org,other ;", "you@x.org ;")
                             .replace("typed0=pa,ss", "typed0=\"pa,ss\""));
}

TEST_F(Settings, AWriteChangesTheValueThatTheStoreReads)
{
    // The same key twice in a section, in a section that stands twice, spelt two ways, in two sections
    // whose order the store does not take from the file, and after a byte order mark, which the store takes
    // for a part of the first key; and after a header without a name, whose keys are no general ones.
    const std::pair<QByteArray, QString> files[] = {
        {"[x]\ny=1\ny=2\n", "x/y"},
        {"[x]\ny=1\n[z]\nq=1\n[x]\ny=2\n", "x/y"},
        {"[x]\na%20b=1\na b=2\n", "x/a b"},
        {"[x\\y]\nz=1\n[x]\ny\\z=2\n", "x/y/z"},
        {"[x]\ny=1\n[General]\nx\\y=2\n", "x/y"},
        {"\xEF\xBB\xBFy=1\n[x]\ny=2\n", "y"},
        {"y=1\n[]\ny=2\n", "y"},
        {"[ ]\ny=2\n", "y"},
    };
    for (const auto& [file, key] : files) {
        SCOPED_TRACE(file.toStdString());
        write(file);
        const QString held = pluginSettings().value(key).toString();
        EXPECT_EQ(SettingsFile(content()).value(key).value_or(SettingsValue{}).text(), held);
        ASSERT_TRUE(setSetting(key, "new"));
        EXPECT_EQ(pluginSettings().value(key).toString(), "new");
    }
}

TEST_F(Settings, AWrittenValueReadsBackAsWritten)
{
    const QVariant values[] = {
        "",
        "plain",
        "pa,ss",
        " blanks about ",
        "\ttab",
        "say \"hi\"",
        "back\\slash\\",
        "semi;colon=equals",
        "caf\u00e9 \U0001F600 \u4e2d",
        QString("nul") + QChar(0) + "7a" + QChar(1) + "b",
        "line\nbreak\r\n",
        "@at",
        "@@",
        "\\x41",
        QStringList{},
        QStringList{"select"},
        QStringList{"a, b"},
        QStringList{"select", "from", "where"},
        QStringList{"a.xml", "b, c.xml", " d ", "", "@e", "\"q\""},
        QVariantList{"one"},
        QVariantList{"\\|", "\\+", "is null"},
    };
    write("[G]\nother=a,b\n");
    int i = 0;
    for (const QVariant& value : values) {
        const QString key = "G/k" + QString::number(i++);
        SCOPED_TRACE(key.toStdString());
        ASSERT_TRUE(setSetting(key, value));
        const QVariant read = pluginSettings().value(key);
        EXPECT_FALSE(content().contains("@Variant")) << content().toStdString();
        if (value.userType() == QMetaType::QString) {
            EXPECT_EQ(read.toString(), value.toString());
            EXPECT_EQ(settingText(key), value.toString());
        } else {
            EXPECT_EQ(read.toStringList(), value.toStringList());
        }
        // The store's own writing of the same value reads back the same.
        QSettings("Vexo", "Quorvela").setValue("G/theirs", value);
        EXPECT_EQ(pluginSettings().value("G/theirs").toStringList(), read.toStringList());
        pluginSettings().remove("G/theirs");
    }
    EXPECT_EQ(pluginSettings().value("G/other").toStringList(), (QStringList{"a", "b"}));
}

TEST_F(Settings, RandomValuesWrittenOneAfterAnotherAllReadBack)
{
    std::mt19937 random(20261230);
    const QString alphabet = QString(" ,;=\"\\@#\t\nabcx07e9\u00e9\u20ac") + QChar(0);
    const auto text = [&] {
        QString made;
        for (int n = std::uniform_int_distribution(0, 8)(random); n > 0; --n)
            made += alphabet[std::uniform_int_distribution(0, int(alphabet.size()) - 1)(random)];
        return made;
    };
    write("");
    QMap<QString, QVariant> written;
    for (int round = 0; round < 300; ++round) {
        const QString key =
            QString("S%1/k%2").arg(round % 3).arg(std::uniform_int_distribution(0, 9)(random));
        QVariant value = text();
        if (random() % 2) {
            QStringList list;
            for (int n = int(random() % 4); n > 0; --n)
                list.append(text());
            value = list;
        }
        ASSERT_TRUE(setSetting(key, value));
        written[key] = value;
        const QSettings store = pluginSettings();
        for (auto each = written.begin(); each != written.end(); ++each) {
            if (each->userType() == QMetaType::QString) {
                ASSERT_EQ(store.value(each.key()).toString(), each->toString()) << round;
                ASSERT_EQ(settingText(each.key()), each->toString()) << round;
            } else {
                ASSERT_EQ(store.value(each.key()).toStringList(), each->toStringList()) << round;
            }
        }
    }
}

TEST_F(Settings, ANewValueGoesWhereNoLineTypedByHandTakesItForAPartOfItsOwn)
{
    // A quote left open, or a backslash at the end, carries a value on to the end of the file or of its
    // section; a byte order mark is taken for a part of the first line's key. Where no place would do, the
    // write fails and leaves the file as it was.
    const struct {
        QByteArray file;
        QString key;
        bool isWritten = true;
    } cases[] = {
        {"WAMPHome=C:\\wamp\\\r\n", "LantiroServerURL"},
        {"[GIS]\r\nnote=\"open\r\n", "GIS/componentsUrl"},
        {"[x]\nk=\"a\n[y]\nq=1\n", "x/new"},
        {"[x]\nk=\"a\n", "y/new"},
        {"\xEF\xBB\xBF", "x"},
        {"\xEF\xBB\xBF; a comment\n", "x"},
        {"\xEF\xBB\xBFk=\"open\n", "x", false},
    };
    for (const auto& [file, key, isWritten] : cases) {
        SCOPED_TRACE(file.toStdString() + " " + key.toStdString());
        write(file);
        const auto before = everything();
        EXPECT_EQ(setSetting(key, "a, b"), isWritten);
        auto after = everything();
        if (isWritten) {
            EXPECT_EQ(after.take(key).first, "a, b");
        } else {
            EXPECT_EQ(content(), file);
        }
        EXPECT_EQ(after, before);
    }
}
