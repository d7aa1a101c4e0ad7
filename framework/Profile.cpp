#include "framework/Profile.h"

#include <QDir>
#include <QIODevice>
#include <QSettings>
#include <QStandardPaths>

namespace {

// QSettings' own INI format escapes names ("Recent%20File%20List"); this one
// keeps them verbatim. Keys arrive as "Section/Entry".
bool ReadIni(QIODevice& device, QSettings::SettingsMap& map)
{
    QString strSection;
    while (!device.atEnd()) {
        const QString strLine = QString::fromUtf8(device.readLine()).trimmed();
        if (strLine.isEmpty() || strLine.startsWith(QLatin1Char(';')))
            continue;
        if (strLine.startsWith(QLatin1Char('[')) && strLine.endsWith(QLatin1Char(']'))) {
            strSection = strLine.mid(1, strLine.size() - 2);
            continue;
        }
        const qsizetype nEquals = strLine.indexOf(QLatin1Char('='));
        if (nEquals <= 0 || strSection.isEmpty())
            continue;
        map.insert(strSection + QLatin1Char('/') + strLine.left(nEquals).trimmed(),
                   strLine.mid(nEquals + 1).trimmed());
    }
    return true;
}

bool WriteIni(QIODevice& device, const QSettings::SettingsMap& map)
{
    QString strSection;
    QByteArray out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const qsizetype nSlash = it.key().indexOf(QLatin1Char('/'));
        const QString strKeySection = it.key().left(nSlash);
        if (strKeySection != strSection || out.isEmpty()) {
            if (!out.isEmpty())
                out += '\n';
            strSection = strKeySection;
            out += '[' + strSection.toUtf8() + "]\n";
        }
        out += it.key().mid(nSlash + 1).toUtf8() + '=' + it.value().toString().toUtf8() + '\n';
    }
    return device.write(out) == out.size();
}

QSettings::Format IniFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("ini"), ReadIni, WriteIni);
    return format;
}

QString Key(const QString& strSection, const QString& strEntry)
{
    return strSection + QLatin1Char('/') + strEntry;
}

} // namespace

QString Profile::FilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("tavrin.ini"));
}

int Profile::GetProfileInt(const QString& strSection, const QString& strEntry, int nDefault)
{
    bool bOk = false;
    const int nValue = GetProfileString(strSection, strEntry).toInt(&bOk);
    return bOk ? nValue : nDefault;
}

QString Profile::GetProfileString(const QString& strSection, const QString& strEntry, const QString& strDefault)
{
    const QSettings settings(FilePath(), IniFormat());
    return settings.value(Key(strSection, strEntry), strDefault).toString();
}

bool Profile::WriteProfileInt(const QString& strSection, const QString& strEntry, int nValue)
{
    return WriteProfileString(strSection, strEntry, QString::number(nValue));
}

bool Profile::WriteProfileString(const QString& strSection, const QString& strEntry, const QString& strValue)
{
    QSettings settings(FilePath(), IniFormat());
    settings.setValue(Key(strSection, strEntry), strValue);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
