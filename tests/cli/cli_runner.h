#pragma once
// Runs the built velmora-cli (VELMORA_CLI, its path, comes from the build) the way a script does.

#include <QDir>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace velmora::test {

// True in a build under AddressSanitizer, which reserves terabytes of address space: there a cap
// on the address space (ulimit -v) would stop velmora-cli before it starts.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool AddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool AddressSanitizer = true;
#else
inline constexpr bool AddressSanitizer = false;
#endif
#else
inline constexpr bool AddressSanitizer = false;
#endif

struct Run
{
    int exitCode = -1; // -1: crashed, killed or timed out
    QString out;
    QString err;
};

inline QString bash()
{
    return QStandardPaths::findExecutable(QStringLiteral("bash"));
}

// The velmora-cli to run: VELMORA_CLI from the environment when set (a copy in the unpacked
// Windows zip, beside its DLLs), else the one the build made.
inline QString cliProgram()
{
    const QString fromEnvironment = qEnvironmentVariable("VELMORA_CLI");
    return fromEnvironment.isEmpty() ? QStringLiteral(VELMORA_CLI) : fromEnvironment;
}

// Starts velmora-cli, inside a shell that sets limits first when limits is not empty
// ("ulimit -v N;" and the like).
inline void startCli(QProcess &process, const QStringList &args, const QString &limits = {})
{
    if (limits.isEmpty()) {
        process.start(cliProgram(), args);
        return;
    }
    process.start(bash(), QStringList{QStringLiteral("-c"),
                                      limits + QStringLiteral(R"( exec "$0" "$@")"), cliProgram()} +
                              args);
}

// Waits for the run to end and collects what it printed; a run that hangs is killed and counts
// as failed, never as a success.
inline Run finish(QProcess &process)
{
    // Generous: these runs take a second or two; only a hang comes near it.
    QElapsedTimer clock;
    clock.start();
    process.waitForFinished(300000);
    if (process.state() != QProcess::NotRunning) {
        // A wait can also end early, on an error of the pipes.
        qWarning("velmora-cli still running after %lld ms (%s): killed", clock.elapsed(),
                 qPrintable(process.errorString()));
        process.kill();
        process.waitForFinished();
        return {};
    }
    Run run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (run.exitCode == -1) // what the system says of the crash, for the test's report
        qWarning("velmora-cli crashed: exit code 0x%x, %s", unsigned(process.exitCode()),
                 qPrintable(process.errorString()));
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Runs velmora-cli to its end with input on its standard input, without the environment
// variables named in unset.
inline Run runCli(const QStringList &args, const QByteArray &input = {}, const QString &limits = {},
                  const QStringList &unset = {})
{
    QProcess process;
    if (!unset.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : unset)
            environment.remove(name);
        process.setProcessEnvironment(environment);
    }
    startCli(process, args, limits);
    if (!process.waitForStarted()) {
        qWarning("velmora-cli did not start: %s", qPrintable(process.errorString()));
        return {};
    }
    process.write(input);
    process.closeWriteChannel();
    return finish(process);
}

// The base of velmora-cli's test classes: a fresh folder for each test function, with the record
// file's path in it (the file is not written) and an empty output folder "out".
class CliTest : public QObject
{
protected:
    // Makes the folder afresh; false when it cannot be made.
    bool makeSandbox()
    {
        m_tmp.emplace();
        if (!m_tmp->isValid())
            return false;
        m_records = path(QStringLiteral("Velmora.txt"));
        m_out = path(QStringLiteral("out"));
        return QDir().mkpath(m_out);
    }
    QString path(const QString &name) const { return m_tmp->filePath(name); }

    std::optional<QTemporaryDir> m_tmp;
    QString m_records;
    QString m_out;
};

} // namespace velmora::test
