#pragma once

// The settings file as the settings store reads it, so that a write can change one value in place and leave
// every other byte of the file as it stands: the store would write the whole file anew from what it read,
// and so turn a text typed with a comma into a list, or a list of one word into an unreadable blob.

#include <QByteArray>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

/// A value as it stands in the file.
struct SettingsValue {
    QStringList parts; ///< between the unquoted commas, as the store reads them: a list when more than one
    QStringList separators; ///< each comma, with the blanks about it, as typed

    /// The parts with their separators: the value as it was typed, unescaped.
    QString text() const;
    bool isList() const { return parts.size() > 1; }
};

/// Where a key's value stands: `file.mid(start, end - start)` is its text, blanks about it left out.
struct SettingsEntry {
    QString key;     ///< "group/name", or "name" in the general section
    QString section; ///< "group/", or "" in the general section: the name by which the store orders it
    int start = 0;
    int end = 0;
};

class SettingsFile {
public:
    explicit SettingsFile(QByteArray content);

    const QByteArray& content() const { return bytes; }
    /// The entry of the key that counts; nothing when the file does not hold it.
    std::optional<SettingsValue> value(const QString& key) const;
    /// Sets the key, changing only the bytes of its value, or adding a line for it. A list (QStringList or
    /// QVariantList) is written as a list, anything else as its text. Returns false when the file already
    /// held that value, which is then left as it was typed.
    bool set(const QString& key, const QVariant& value);
    /// Whether a value could not be set without changing how the store reads another, or reading back
    /// otherwise than written: the file is then left as it was.
    bool failed() const { return isUnwritable; }

    /// The file's form of a value, which the store reads back as `value`.
    static QByteArray escaped(const QVariant& value);

private:
    void scan();
    SettingsValue parse(const SettingsEntry& entry) const;
    const SettingsEntry* find(const QString& key) const;
    /// Where a line of a new key of that section goes.
    int insertionPoint(const QString& section) const;
    QByteArray lineEnd() const;
    /// Whether the store reads every key of `old` here as there but `key`, which it reads as `wanted`.
    bool keepsAllBut(const SettingsFile& old, const QString& key, const SettingsValue& wanted) const;

    struct Section {
        QString name;   ///< "group/", as its keys begin, or "" for the general section
        int after = 0;  ///< the end of the line of its header or of its last entry
        int header = 0; ///< the end of the line of its first header
    };

    QByteArray bytes;
    int bodyStart = 0; ///< after a byte order mark, which makes the values UTF-8
    std::vector<SettingsEntry> entries;
    std::vector<Section> sections;
    bool isUnwritable = false;
};
