// velmora-cli in a Windows console of its own, as a user sees it: the test reads the console's
// screen back, character by character, and compares it with what velmora-cli writes to a pipe.
#include "cli_runner.h"
#include "tests/support/files.h"

#include <QDir>
#include <QTest>

#include <windows.h>

#include <optional>

namespace {

using velmora::test::recordLine;
using velmora::test::runCli;
using velmora::test::writeBytes;
using velmora::test::writeRecords;

// Wide enough that no line of velmora-cli's wraps, each Chinese character taken as two columns.
constexpr SHORT ScreenWidth = 200;
constexpr SHORT ScreenHeight = 100;

// One argument as the C runtime of the child splits its command line (no argument here ends in
// a backslash or holds a quote).
std::wstring quoted(const QString &argument)
{
    return L"\"" + QDir::toNativeSeparators(argument).toStdWString() + L"\"";
}

} // namespace

class TestConsole : public velmora::test::CliTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void shownWhole_data();
    void shownWhole();

private:
    // What the console's screen shows, one string a row down to the cursor's row, without the
    // blanks at each row's end.
    QStringList screenRows() const;
    void clearScreen();
    // Runs velmora-cli with its standard input, output and error on the console, as a user
    // starts it in a command prompt; its exit code, none when it could not be run to its end.
    std::optional<DWORD> runInConsole(const QStringList &args);

    HANDLE m_screen = INVALID_HANDLE_VALUE;
    HANDLE m_input = INVALID_HANDLE_VALUE;
    UINT m_codePage = 0;
};

void TestConsole::initTestCase()
{
    QVERIFY(makeSandbox());
    QVERIFY(writeRecords(m_records, {recordLine(1, u"03080001"_qs), recordLine(2, u"03080002"_qs),
                                     recordLine(3, u"03080003"_qs)}));
    QVERIFY(writeBytes(path(u"list.txt"_qs), "用户编号\r\n03080001\r\n03080003\r\n"));

    // A console of this program's own, fresh as one a user opens: at the system's own code page
    // (936 on a simplified-Chinese Windows), not UTF-8.
    FreeConsole();
    QVERIFY(AllocConsole());
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    m_screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    m_input =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    QVERIFY(m_screen != INVALID_HANDLE_VALUE && m_input != INVALID_HANDLE_VALUE);
    QVERIFY(SetConsoleScreenBufferSize(m_screen, {ScreenWidth, ScreenHeight}));
    m_codePage = GetConsoleOutputCP();
    QCOMPARE(m_codePage, GetOEMCP());
    QVERIFY(m_codePage != CP_UTF8);
}

void TestConsole::cleanupTestCase()
{
    CloseHandle(m_screen);
    CloseHandle(m_input);
    FreeConsole();
}

void TestConsole::clearScreen()
{
    DWORD written = 0;
    FillConsoleOutputCharacterW(m_screen, L' ', DWORD(ScreenWidth) * DWORD(ScreenHeight), {0, 0},
                                &written);
    SetConsoleCursorPosition(m_screen, {0, 0});
}

QStringList TestConsole::screenRows() const
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(m_screen, &info))
        return {};
    QStringList rows;
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        wchar_t row[ScreenWidth];
        DWORD read = 0;
        if (!ReadConsoleOutputCharacterW(m_screen, row, DWORD(info.dwSize.X), {0, y}, &read))
            return {};
        QString text = QString::fromWCharArray(row, qsizetype(read));
        while (text.endsWith(u' '))
            text.chop(1);
        rows.append(text);
    }
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

std::optional<DWORD> TestConsole::runInConsole(const QStringList &args)
{
    std::wstring commandLine = quoted(velmora::test::cliProgram());
    for (const QString &argument : args)
        commandLine += L" " + quoted(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = m_input;
    startup.hStdOutput = m_screen;
    startup.hStdError = m_screen;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        qWarning("velmora-cli did not start: error %lu", GetLastError());
        return std::nullopt;
    }
    std::optional<DWORD> exitCode;
    DWORD code = 0;
    if (WaitForSingleObject(process.hProcess, 300000) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(process.hProcess, &code))
        exitCode = code;
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
}

void TestConsole::shownWhole_data()
{
    QTest::addColumn<QStringList>("args"); // "@/" stands for the test's folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines"); // rows the screen shows, among others

    QTest::newRow("help")
        << QStringList{u"--help"_qs} << 0
        << QStringList{
               u"用法："_qs,
               u"batch  按用户编号列表（每行一个；省略或为 - 时读标准输入）批量导出截图，"_qs,
               u"输出：在 Windows 控制台中直接显示中文，与控制台的代码页无关（不更改代码页）；"_qs,
               u"重定向到文件或管道时为 UTF-8。"_qs,
           };
    QTest::newRow("usage error") << QStringList{u"find"_qs, u"0308"_qs} << 2
                                 << QStringList{
                                        u"velmora-cli：未知命令“find”：应为 query 或 batch。"_qs,
                                        u"用 velmora-cli --help 查看用法。"_qs};
    QTest::newRow("batch summary and counts")
        << QStringList{u"batch"_qs, u"--records"_qs, u"@/Velmora.txt"_qs,
                       u"--out"_qs, u"@/out"_qs,     u"@/list.txt"_qs}
        << 0
        << QStringList{u"执行完成，共找到2条/共2条！"_qs, u"列表共 3 项：已导出 2，不是户号 1"_qs};
}

void TestConsole::shownWhole()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    args.replaceInStrings(u"@/"_qs, m_tmp->path() + u'/');

    clearScreen();
    const std::optional<DWORD> code = runInConsole(args);
    const QStringList rows = screenRows();
    const QString shown = u"the screen:\n"_qs + rows.join(u'\n');
    QVERIFY2(code, qUtf8Printable(shown));
    QCOMPARE(int(*code), exitCode);
    // Every character a user is to read, on a console whose code page is not UTF-8; and the
    // console keeps its code page.
    for (const QString &line : std::as_const(lines))
        QVERIFY2(rows.contains(line), qUtf8Printable(line + u"\nnot on "_qs + shown));
    QCOMPARE(GetConsoleOutputCP(), m_codePage);

    // What a pipe gets, UTF-8 through the same run, the screen shows line by line in the same
    // order: standard output's lines, then standard error's (a batch's progress bar, drawn only
    // on a console, stands before them).
    const velmora::test::Run piped = runCli(args);
    QCOMPARE(piped.exitCode, exitCode);
    QStringList expected = piped.out.split(u'\n') + piped.err.split(u'\n');
    expected.removeAll(QString());
    qsizetype at = 0;
    for (const QString &line : std::as_const(expected)) {
        while (at < rows.size() && rows[at] != line)
            ++at;
        QVERIFY2(at < rows.size(), qUtf8Printable(line + u"\nnot in order on "_qs + shown));
        ++at;
    }
}

QTEST_GUILESS_MAIN(TestConsole)
#include "tst_console.moc"
