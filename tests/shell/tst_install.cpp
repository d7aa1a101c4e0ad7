// cmake --install into a scratch prefix: the program, its menu entry, the
// .mud file type and the icons land where the desktop looks for them.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file that cannot be opened gives the same empty array as an empty file. The callers expect
// content, so a missing file shows up as a failed comparison or search instead of an error of its
// own.
QByteArray readFile(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// initTestCase() installs once into m_prefix and the later slots examine that tree; only the
// staged test runs a second install, into a folder of its own. Qt Test runs a slot once per row of
// the _data slot with the same name.
class TestInstall : public QObject
{
    Q_OBJECT

private:
    // Runs cmake --install to strPrefix, with DESTDIR set when strDestDir is
    // not empty; returns cmake's output on failure, an empty string otherwise.
    QString install(const QString& strPrefix, const QString& strDestDir = QString())
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A DESTDIR inherited from the caller, for instance during a package build, would put the
        // files below that folder instead of directly in strPrefix.
        env.remove(QStringLiteral("DESTDIR"));
        if (!strDestDir.isEmpty())
            env.insert(QStringLiteral("DESTDIR"), strDestDir);
        process.setProcessEnvironment(env);
        // Merging stderr into stdout lets the single readAll() below return cmake's error text
        // too.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(TAVRIN_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(TAVRIN_BINARY_DIR), QStringLiteral("--prefix"), strPrefix});
        // A cmake that does not start, runs longer than 60 seconds, crashes or exits non-zero
        // counts as failure. The appended text keeps the result non-empty even when cmake printed
        // nothing, since callers take an empty string for success.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return QString::fromLocal8Bit(process.readAll()) + QStringLiteral("\n(cmake --install failed)");
        return QString();
    }

    QTemporaryDir m_prefix;

private slots:
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        const QString strFailure = install(m_prefix.path());
        QVERIFY2(strFailure.isEmpty(), qPrintable(strFailure));
        // Before the MIME database is first used, so that it reads the installed types.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_prefix.path() + QStringLiteral("/share:/usr/share")));
    }

    // Destination paths are relative to the install prefix, source paths to the source tree.
    void filesInPlace_data()
    {
        QTest::addColumn<QString>("strInstalled");
        QTest::addColumn<QString>("strSource"); // empty: not a copy of a source file
        QTest::newRow("program") << "bin/tavrin" << QString();
        QTest::newRow("menu entry") << "share/applications/tavrin.desktop" << "res/shell/tavrin.desktop";
        QTest::newRow("file type") << "share/mime/packages/tavrin-mud.xml" << "res/shell/tavrin-mud.xml";
        QTest::newRow("metainfo") << "share/metainfo/org.tavrin.tavrin.metainfo.xml"
                                  << "res/shell/org.tavrin.tavrin.metainfo.xml";
        // Each size gives a row of its own; 32 expects share/icons/hicolor/32x32/apps/tavrin.png
        // to equal res/icons/tavrin-32.png.
        for (int nSize : {16, 32, 64}) {
            QTest::addRow("icon %d", nSize) << QStringLiteral("share/icons/hicolor/%1x%1/apps/tavrin.png").arg(nSize)
                                            << QStringLiteral("res/icons/tavrin-%1.png").arg(nSize);
        }
    }
    void filesInPlace()
    {
        QFETCH(QString, strInstalled);
        QFETCH(QString, strSource);
        const QFileInfo installed(QDir(m_prefix.path()).filePath(strInstalled));
        QVERIFY2(installed.isFile(), qPrintable(installed.filePath()));
        // The program is built, so there is no source file to compare it with; being executable is
        // what can be checked.
        if (strSource.isEmpty()) {
            QVERIFY(installed.isExecutable());
        } else {
            const QString strSourcePath = QDir(qEnvironmentVariable("TAVRIN_SOURCE_DIR")).filePath(strSource);
            // Compares byte for byte, so a file that the install step rewrites or takes from
            // elsewhere fails. The source root comes from the environment and must be set by
            // whoever starts the test.
            QCOMPARE(readFile(installed.filePath()), readFile(strSourcePath));
        }
    }

    void desktopFileIsValid()
    {
        const QString strValidator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (strValidator.isEmpty())
            QSKIP("desktop-file-validate is not installed (desktop-file-utils)");
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(strValidator, {QDir(m_prefix.path()).filePath(QStringLiteral("share/applications/tavrin.desktop"))});
        QVERIFY(process.waitForFinished());
        const QByteArray output = process.readAll();
        // The validator can print warnings and hints and still exit with 0, so silence is required
        // as well.
        QVERIFY2(process.exitCode() == 0 && output.isEmpty(), output.constData());
    }

    // The databases are rebuilt from the installed files, which also proves
    // that the desktop's own tools accept them.
    void databasesUpdated_data()
    {
        QTest::addColumn<QString>("strTool");
        QTest::addColumn<QString>("strDatabase");
        QTest::addColumn<QByteArray>("entry");
        // A globs2 line starts with a weight before the type; the search leaves the weight out and
        // so does not depend on it.
        QTest::newRow("MIME globs") << "update-mime-database" << "share/mime/globs2"
                                    << QByteArray("application/x-tavrin-mud:*.mud");
        QTest::newRow("MIME comment") << "update-mime-database" << "share/mime/application/x-tavrin-mud.xml"
                                      << QByteArray("<comment>Mud Document</comment>");
        // Expects tavrin.desktop directly after the equals sign, as the first handler listed for
        // the type.
        QTest::newRow("desktop handlers") << "update-desktop-database" << "share/applications/mimeinfo.cache"
                                          << QByteArray("application/x-tavrin-mud=tavrin.desktop;");
    }
    void databasesUpdated()
    {
        QFETCH(QString, strTool);
        QFETCH(QString, strDatabase);
        QFETCH(QByteArray, entry);
        if (QStandardPaths::findExecutable(strTool).isEmpty())
            QSKIP("the tool is not installed; the install skips it too");
        // Nothing is run here: the install itself has to have rebuilt the database. If it did not,
        // readFile() returns an empty array and the search fails.
        const QByteArray database = readFile(QDir(m_prefix.path()).filePath(strDatabase));
        QVERIFY2(database.contains(entry), database.constData());
    }

    void mudFilesAreRecognised_data()
    {
        QTest::addColumn<QString>("strFileName");
        QTest::newRow("lower case") << "castle.mud";
        QTest::newRow("upper case") << "CASTLE.MUD";
        QTest::newRow("mixed case") << "Castle.Mud";
    }
    // Relies on initTestCase() having put the prefix into XDG_DATA_DIRS; the comment text comes
    // from the installed XML.
    void mudFilesAreRecognised()
    {
        QFETCH(QString, strFileName);
        // Without the cache the installed type was never compiled, so a failed lookup would say
        // nothing about the file type definition.
        if (!QFile::exists(QDir(m_prefix.path()).filePath(QStringLiteral("share/mime/mime.cache"))))
            QSKIP("update-mime-database is not installed");
        // MatchExtension looks at the name alone, so none of the files named in the rows has to
        // exist.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(strFileName, QMimeDatabase::MatchExtension);
        QCOMPARE(type.name(), QStringLiteral("application/x-tavrin-mud"));
        QCOMPARE(type.comment(), QStringLiteral("Mud Document"));
    }

    // A staged install is what packagers do: the files are collected below DESTDIR, and the
    // databases belong to the machine where they finally land.
    void stagedInstallLeavesDatabasesAlone()
    {
        QTemporaryDir destDir;
        const QString strPrefix = QStringLiteral("/opt/tavrin");
        const QString strFailure = install(strPrefix, destDir.path());
        QVERIFY2(strFailure.isEmpty(), qPrintable(strFailure));
        // DESTDIR is put in front of the absolute prefix, so the program ends up in
        // <destDir>/opt/tavrin/bin.
        const QDir staged(destDir.path() + strPrefix);
        QVERIFY(QFileInfo(staged.filePath(QStringLiteral("bin/tavrin"))).isExecutable());
        QVERIFY(QFile::exists(staged.filePath(QStringLiteral("share/mime/packages/tavrin-mud.xml"))));
        // Neither generated database may exist in the staged tree, while the XML source they are
        // built from must.
        QVERIFY(!QFile::exists(staged.filePath(QStringLiteral("share/mime/globs2"))));
        QVERIFY(!QFile::exists(staged.filePath(QStringLiteral("share/applications/mimeinfo.cache"))));
        // Shows that nothing was written to the real prefix, outside the staging folder.
        QVERIFY(!QFile::exists(strPrefix));
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
