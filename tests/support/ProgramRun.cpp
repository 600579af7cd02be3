#include "support/ProgramRun.h"

#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace programrun {

QString programPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/pellucast");
}

RunFolder::RunFolder()
{
    QDir().mkpath(settingsFolder());
    testenv::writeEnvConfig(dir.path(), documents(), log());
}

void RunFolder::writeOptions(const QList<QPair<QString, QString>> &entries) const
{
    QByteArray text;
    for (const auto &e : entries)
        text += "[" + e.first.toUtf8() + "]\r\n" + e.second.toUtf8() + ";\r\n";
    testenv::writeFile(optionsFile(), text);
}

QProcessEnvironment programEnvironment(int quitAfterMs, const QList<QPair<QString, QString>> &extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PELLUCAST_TEST_SHORT_WAITS"), QStringLiteral("1"));
    env.insert(QStringLiteral("PELLUCAST_TEST_QUIT_AFTER_MS"), QString::number(quitAfterMs));
    for (const auto &e : extra)
        env.insert(e.first, e.second);
    return env;
}

void startProgram(QProcess &p, const RunFolder &folder, const QProcessEnvironment &env, const QStringList &arguments)
{
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder.path());
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(programPath(), arguments);
}

bool VirtualDisplay::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

VirtualDisplay::VirtualDisplay(int width, int height)
{
    // With -displayfd the server takes the first display number whose lock
    // it can create and writes that number to the descriptor once it accepts
    // connections (xvfb-run -a picks a number before starting the server,
    // which two runs started together can both pick).
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server.waitForStarted(30000)) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_server.errorString();
        return;
    }
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (!out.contains('\n') && m_server.state() == QProcess::Running && t.elapsed() < 60000) {
        m_server.waitForReadyRead(1000);
        out += m_server.readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!out.contains('\n') || !ok) {
        m_error = QStringLiteral("Xvfb named no display: ") + QString::fromLocal8Bit(out) +
                  QString::fromLocal8Bit(m_server.readAllStandardError());
        return;
    }
    m_name = QLatin1Char(':') + QString::number(number);
}

VirtualDisplay::~VirtualDisplay()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(10000)) {
        m_server.kill();
        m_server.waitForFinished(10000);
    }
}

bool waitForEnd(QProcess &p, int ms)
{
    if (p.waitForFinished(ms))
        return true;
    p.kill();
    p.waitForFinished(10000);
    return false;
}

QStringList logMessages(const QString &path)
{
    QStringList lines;
    static const QRegularExpression stamp(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] "));
    for (const QString &line :
         QString::fromUtf8(testenv::readFile(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        QString l = line;
        lines << l.remove(stamp);
    }
    return lines;
}

bool waitForLogMessage(const QString &path, const QString &message, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!logMessages(path).contains(message)) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

::testing::AssertionResult inOrder(const QStringList &lines, const QStringList &expected)
{
    int at = 0;
    for (const QString &e : expected) {
        while (at < lines.size() && lines.at(at) != e)
            ++at;
        if (at == lines.size())
            return ::testing::AssertionFailure() << "missing or out of order: " << e.toStdString() << "\nlog:\n"
                                                 << lines.join(QLatin1Char('\n')).toStdString();
        ++at;
    }
    return ::testing::AssertionSuccess();
}

QStringList reportLines(const QByteArray &out, const char *key)
{
    QStringList values;
    const QString prefix = QStringLiteral("PELLUCAST_TEST ") + QLatin1String(key) + QLatin1Char('=');
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix))
            values << line.mid(prefix.size());
    }
    return values;
}

QString settingsValue(const QString &file, const QString &key)
{
    const QString text = QString::fromUtf8(testenv::readFile(file));
    const QString head = QLatin1Char('[') + key + QStringLiteral("]\r\n");
    const int at = text.indexOf(head);
    if (at < 0)
        return QString();
    const int from = at + head.size();
    const int end = text.indexOf(QStringLiteral(";\r\n"), from);
    return end < 0 ? QString() : text.mid(from, end - from);
}

} // namespace programrun
