#include "cli/arguments.h"

namespace velmora::cli {

namespace {

Arguments failed(QString message)
{
    Arguments parsed;
    parsed.error = std::move(message);
    return parsed;
}

} // namespace

Arguments parseArguments(const QStringList &args)
{
    const auto isHelp = [](const QString &arg) { return arg == u"--help" || arg == u"-h"; };
    const auto help = [] {
        Arguments parsed;
        parsed.command = Arguments::Command::Help;
        return parsed;
    };
    if (!args.isEmpty() && isHelp(args[0]))
        return help();
    if (args.isEmpty())
        return failed(u"缺少命令：query 或 batch。"_qs);

    Arguments parsed;
    if (args[0] == u"query")
        parsed.command = Arguments::Command::Query;
    else if (args[0] == u"batch")
        parsed.command = Arguments::Command::Batch;
    else
        return failed(u"未知命令“%1”：应为 query 或 batch。"_qs.arg(args[0]));

    QStringList positional;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (!optionsEnded && isHelp(arg))
            return help();
        if (optionsEnded || !arg.startsWith(u"--")) {
            positional.append(arg);
            continue;
        }
        if (arg == u"--") {
            optionsEnded = true;
            continue;
        }
        const qsizetype eq = arg.indexOf(u'=');
        const QString name = eq < 0 ? arg : arg.first(eq);
        if (name != u"--records" && name != u"--out" &&
            !(name == u"--jobs" && parsed.command == Arguments::Command::Batch))
            return failed(u"未知选项“%1”。"_qs.arg(name));
        QString value;
        if (eq >= 0) {
            value = arg.sliced(eq + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return failed(u"选项 %1 缺少参数。"_qs.arg(name));
        }
        if (name == u"--jobs") {
            bool ok = false;
            const int jobs = value.toInt(&ok);
            if (!ok || jobs < 1)
                return failed(u"--jobs 须为正整数，而不是“%1”。"_qs.arg(value));
            parsed.jobs = jobs;
        } else if (value.isEmpty()) {
            return failed(u"选项 %1 的参数为空。"_qs.arg(name));
        } else if (name == u"--records") {
            parsed.records = value;
        } else {
            parsed.out = value;
        }
    }

    if (parsed.command == Arguments::Command::Query) {
        if (positional.isEmpty())
            return failed(u"query 缺少查询文本。"_qs);
        if (positional.size() > 1)
            return failed(u"query 只接受一个查询文本，多余的参数：“%1”。"_qs.arg(positional[1]));
        parsed.text = positional[0];
    } else {
        if (positional.size() > 1)
            return failed(u"batch 只接受一个列表文件，多余的参数：“%1”。"_qs.arg(positional[1]));
        if (!positional.isEmpty())
            parsed.list = positional[0];
    }
    return parsed;
}

QString helpText()
{
    return u"用法：\n"
           "  velmora-cli query [--records 文件] [--out 文件夹] 查询文本\n"
           "  velmora-cli batch [--records 文件] [--out 文件夹] [--jobs N] [列表文件]\n"
           "\n"
           "query  查找第一条包含查询文本的记录，以该记录的用户编号命名保存截图，并输出图片路径。\n"
           "batch  按用户编号列表（UTF-8，每行一个；省略或为 - 时读标准输入）批量导出截图，\n"
           "       每张以列表中的用户编号命名，并输出汇总。\n"
           "\n"
           "选项：\n"
           "  --records 文件   记录文件，默认为程序所在目录的 Velmora.txt（Windows 上该默认文件\n"
           "                   标为隐藏或系统时视为不存在；用 --records "
           "指定的文件不论属性都读取）\n"
           "  --out 文件夹     截图保存到的文件夹，默认为程序所在目录\n"
           "  --jobs N         batch 使用的线程数\n"
           "  -h, --help       显示本帮助\n"
           "\n"
           "退出状态：0 全部截图已保存；1 未执行或未找到记录；2 用法错误，或记录文件、列表文件\n"
           "不存在或无法读取；3 至少一张截图未保存。\n"_qs;
}

} // namespace velmora::cli
