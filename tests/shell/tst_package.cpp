// cpack -G DEB into a scratch folder: the package holds the program, its menu
// entry, the .mud file type, the icons and the software-centre description,
// and the desktop's own validators accept what it installs.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Runs a program to its end; its exit code, and its output in strOutput.
int Run(const QString& strProgram, const QStringList& arguments, QString* pstrOutput = nullptr,
        const QString& strWorkingDir = QString())
{
    // Blocks until the program ends, for at most two minutes. The output is handed over on failure
    // as well, so that callers can show it.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // An empty folder name leaves the child in the current directory.
    process.setWorkingDirectory(strWorkingDir);
    process.start(strProgram, arguments);
    const bool bDone = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
    if (pstrOutput)
        *pstrOutput = QString::fromLocal8Bit(process.readAll());
    // -1 covers a program that could not be started, timed out or crashed, so callers comparing
    // with 0 need no separate check.
    return bDone ? process.exitCode() : -1;
}

} // namespace

// initTestCase() builds the package once, then lists and unpacks it; the other slots work on the
// stored listing, the package file or the unpacked tree. Nothing is installed on the system.
class TestPackage : public QObject
{
    Q_OBJECT

private:
    // Holds the package and the unpacked tree, and deletes both together with the test object.
    QTemporaryDir m_dir;
    QString m_strPackage;
    QString m_strContents; // dpkg-deb -c
    QString m_strRoot;     // the package unpacked

    // Gives the full path of a program found on PATH, or an empty string, which initTestCase()
    // uses to decide whether to skip.
    QString Tool(const char* pszName)
    {
        return QStandardPaths::findExecutable(QString::fromLatin1(pszName));
    }

private slots:
    void initTestCase()
    {
        // Skipping here skips the whole class, as every later slot needs the package.
        if (Tool("dpkg-deb").isEmpty())
            QSKIP("dpkg-deb is not installed");
        QString strOutput;
        // cpack looks for its configuration in the working directory, hence the build tree; -B
        // sends the result to the scratch folder instead.
        const int nExit = Run(QStringLiteral(TAVRIN_CPACK_COMMAND),
                              {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), m_dir.path()},
                              &strOutput, QStringLiteral(TAVRIN_BINARY_DIR));
        QVERIFY2(nExit == 0, qPrintable(strOutput));
        const QStringList packages = QDir(m_dir.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
        // Exactly one package is expected; a build split into several would leave the later checks
        // looking at only a part of it.
        QCOMPARE(packages.size(), 1);
        m_strPackage = QDir(m_dir.path()).filePath(packages.first());
        QCOMPARE(Run(Tool("dpkg-deb"), {QStringLiteral("-c"), m_strPackage}, &m_strContents), 0);
        m_strRoot = QDir(m_dir.path()).filePath(QStringLiteral("root"));
        // dpkg-deb -x creates the target folder and only extracts the files, so neither root
        // rights nor the package's dependencies are needed.
        QCOMPARE(Run(Tool("dpkg-deb"), {QStringLiteral("-x"), m_strPackage, m_strRoot}), 0);
    }

    void filesInThePackage_data()
    {
        QTest::addColumn<QString>("strPath");
        QTest::addColumn<QString>("strMode");
        // Written as in the listing: -rwxr-xr-x is mode 0755 and -rw-r--r-- is 0644.
        QTest::newRow("program") << "./usr/bin/tavrin" << "-rwxr-xr-x";
        QTest::newRow("menu entry") << "./usr/share/applications/tavrin.desktop" << "-rw-r--r--";
        QTest::newRow("file type") << "./usr/share/mime/packages/tavrin-mud.xml" << "-rw-r--r--";
        QTest::newRow("metainfo") << "./usr/share/metainfo/org.tavrin.tavrin.metainfo.xml" << "-rw-r--r--";
        for (int nSize : {16, 32, 64}) {
            QTest::addRow("icon %d", nSize) << QStringLiteral("./usr/share/icons/hicolor/%1x%1/apps/tavrin.png").arg(nSize)
                                            << "-rw-r--r--";
        }
    }
    // Checks mode and owner in the listing and not in the unpacked tree, where the files belong to
    // the user running the test.
    void filesInThePackage()
    {
        QFETCH(QString, strPath);
        QFETCH(QString, strMode);
        const QStringList lines = m_strContents.split(QLatin1Char('\n'));
        // The path is the last column. The space in front of it makes the whole column match, so a
        // longer path with the same ending does not count.
        const auto it = std::find_if(lines.begin(), lines.end(),
                                     [&](const QString& strLine) { return strLine.endsWith(QLatin1Char(' ') + strPath); });
        QVERIFY2(it != lines.end(), qPrintable(m_strContents));
        // For the program the line must begin with "-rwxr-xr-x root/root": files built by an
        // ordinary user still have to belong to root in the package.
        QVERIFY2(it->startsWith(strMode + QStringLiteral(" root/root")), qPrintable(*it));
    }

    void nothingElseInstalled()
    {
        for (const QString& strLine : m_strContents.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Directory lines start with d and are passed over, since parents such as ./usr/ lie
            // above the two permitted folders.
            if (!strLine.startsWith(QLatin1Char('d')))
                QVERIFY2(strLine.contains(QLatin1String(" ./usr/bin/")) || strLine.contains(QLatin1String(" ./usr/share/")),
                         qPrintable(strLine));
        }
    }

    void controlFields()
    {
        QString strFields;
        QCOMPARE(Run(Tool("dpkg-deb"), {QStringLiteral("-f"), m_strPackage}, &strFields), 0);
        // The line breaks pin down the whole value, so that a name like tavrin-data does not
        // match. The second form is for the field on the first line, which has no line break
        // before it.
        QVERIFY2(strFields.contains(QLatin1String("\nPackage: tavrin\n")) || strFields.startsWith(QLatin1String("Package: tavrin\n")),
                 qPrintable(strFields));
        // These are substring searches over all fields, so a version condition after the library
        // name does not matter.
        QVERIFY2(strFields.contains(QLatin1String("libqt6widgets6")), qPrintable(strFields));
        QVERIFY2(strFields.contains(QLatin1String("libqt6keychain1")), qPrintable(strFields));
        // TLS needs OpenSSL, which Qt loads at run time.
        QVERIFY2(strFields.contains(QLatin1String("libssl3")), qPrintable(strFields));
    }

    void validatorsAccept_data()
    {
        QTest::addColumn<QString>("strTool");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("strFile");
        QTest::newRow("desktop entry") << "desktop-file-validate" << QStringList{}
                                       << "usr/share/applications/tavrin.desktop";
        // --no-net keeps the result independent of a network connection, and --pedantic adds the
        // least severe remarks to the report.
        QTest::newRow("metainfo") << "appstreamcli" << QStringList{"validate", "--no-net", "--pedantic"}
                                  << "usr/share/metainfo/org.tavrin.tavrin.metainfo.xml";
    }
    void validatorsAccept()
    {
        QFETCH(QString, strTool);
        QFETCH(QStringList, options);
        QFETCH(QString, strFile);
        const QString strProgram = QStandardPaths::findExecutable(strTool);
        if (strProgram.isEmpty())
            QSKIP("the validator is not installed");
        QString strOutput;
        // options is this row's local copy, so appending the file name does not alter the test
        // data.
        const int nExit = Run(strProgram, options << QDir(m_strRoot).filePath(strFile), &strOutput);
        QVERIFY2(nExit == 0, qPrintable(strOutput));
        // desktop-file-validate is silent when it has nothing to report. appstreamcli prints a
        // result even on success, so its output is searched for remarks instead of having to be
        // empty.
        if (strTool == QLatin1String("desktop-file-validate"))
            QVERIFY2(strOutput.isEmpty(), qPrintable(strOutput));
        else
            QVERIFY2(!strOutput.contains(QLatin1String("pedantic:")) && !strOutput.contains(QLatin1String("info:")),
                     qPrintable(strOutput));
    }
};

// No display is needed: the packaged program is examined but never started.
QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
