#include "report/Arguments.h"

#include "report/Exports.h"

#include <QLocale>

#include <algorithm>
#include <iterator>

namespace {

struct TCommandName
{
    const char *Name;
    TReportCommand Command;
};

// Besides the exports.
constexpr TCommandName Commands[] = {
    {"--text", TReportCommand::Text},
    {"--help", TReportCommand::Help},
    {"--version", TReportCommand::Version},
};

// The group exports are the CSV files.
bool IsCsv(const TReportOptions &options)
{
    return options.Export && !options.Export->OneExamination;
}

TParsedArguments Fail(const QString &error)
{
    return {std::nullopt, error};
}

} // namespace

QChar CsvSeparatorOfLocale(const QString &lcAll, const QString &lcNumeric, const QString &lang)
{
    QString name = !lcAll.isEmpty() ? lcAll : !lcNumeric.isEmpty() ? lcNumeric : lang;
    name = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return QLatin1Char(',');
    const QLocale locale(name);
    return locale.language() != QLocale::C && locale.decimalPoint() == QLatin1String(",") ? QLatin1Char(';')
                                                                                          : QLatin1Char(',');
}

QChar DefaultCsvSeparator()
{
#ifdef _WIN32
    return QLocale::system().decimalPoint() == QLatin1String(",") ? QLatin1Char(';') : QLatin1Char(',');
#else
    return CsvSeparatorOfLocale(qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_NUMERIC"),
                                qEnvironmentVariable("LANG"));
#endif
}

TParsedArguments ParseReportArguments(const QStringList &arguments)
{
    TReportOptions options;
    options.Separator = DefaultCsvSeparator();
    bool commandGiven = false;
    bool separatorGiven = false;
    bool guardGiven = false;
    QStringList operands;
    bool optionsEnded = false;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (optionsEnded || argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
            operands << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (argument == QLatin1String("--separator") || argument.startsWith(QLatin1String("--separator="))) {
            QString value;
            if (argument.contains(QLatin1Char('='))) {
                value = argument.section(QLatin1Char('='), 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                return Fail(QStringLiteral("после --separator нужен разделитель: ',' или ';'"));
            }
            if (value != QLatin1String(",") && value != QLatin1String(";"))
                return Fail(QStringLiteral("разделитель может быть только ',' или ';', а не «%1»").arg(value));
            options.Separator = value.at(0);
            separatorGiven = true;
            continue;
        }
        if (argument == QLatin1String("--no-formula-guard")) {
            options.FormulaGuard = false;
            guardGiven = true;
            continue;
        }
        const auto *known = std::find_if(std::begin(Commands), std::end(Commands),
                                         [&](const TCommandName &c) { return argument == QLatin1String(c.Name); });
        const TExport *exported = ExportOfOption(argument);
        if (known == std::end(Commands) && !exported)
            return Fail(QStringLiteral("неизвестный параметр «%1»").arg(argument));
        if (commandGiven)
            return Fail(QStringLiteral("можно задать только одно действие, а «%1» уже второе").arg(argument));
        options.Command = exported ? TReportCommand::Export : known->Command;
        options.Export = exported;
        commandGiven = true;
    }

    const TReportCommand command = options.Command;
    if (separatorGiven && !IsCsv(options))
        return Fail(QStringLiteral("--separator относится только к выгрузкам CSV"));
    if (guardGiven && !IsCsv(options))
        return Fail(QStringLiteral("--no-formula-guard относится только к выгрузкам CSV"));
    if (command == TReportCommand::Help || command == TReportCommand::Version) {
        if (!operands.isEmpty())
            return Fail(QStringLiteral("лишний аргумент «%1»").arg(operands.first()));
        return {options, {}};
    }
    if (command == TReportCommand::Export) {
        if (operands.isEmpty())
            return Fail(QStringLiteral("не указан файл для записи (OUT)"));
        options.Out = operands.takeFirst();
    }
    if (command == TReportCommand::Window) {
        // Several folders at once: a testing room's share beside a local folder.
    } else if (operands.isEmpty()) {
        return Fail(QStringLiteral("не указан ни один файл или папка с результатами"));
    } else if (options.Export && options.Export->OneExamination && operands.size() > 1) {
        return Fail(QStringLiteral("отчёт PDF составляется по одному файлу обследования"));
    }
    if (operands.contains(QLatin1String("-")))
        return Fail(QStringLiteral("результаты читаются только из файлов и папок, не из стандартного ввода"));
    options.Paths = operands;
    return {options, {}};
}

QString ReportUsage()
{
    return QStringLiteral(
        "Использование:\n"
        "  torvel12-report [PATH...]                окно просмотра результатов (по умолчанию папка опросника)\n"
        "  torvel12-report --text PATH...           текстовая сводка каждого обследования\n"
        "  torvel12-report --scores-csv OUT PATH... CSV: строка на обследование (баллы, доли, согласованность)\n"
        "  torvel12-report --pairs-csv OUT PATH...  CSV: строка на обследование и часть, 66 ответов по парам\n"
        "  torvel12-report --summary-csv OUT PATH... CSV: по группе N, среднее и SD каждой доли\n"
        "  torvel12-report --pdf OUT FILE           отчёт PDF об одном обследовании\n"
        "  torvel12-report --help | --version\n"
        "\n"
        "PATH - файл результатов или папка (читается со всеми вложенными папками); из нескольких\n"
        "папок (общая папка и папка этого компьютера) каждое обследование берётся один раз.\n"
        "OUT - имя обычного файла (не записи обследования) или '-' для стандартного вывода.\n"
        "--separator ';' - разделитель CSV; по умолчанию по языковым настройкам (LC_ALL, LC_NUMERIC, LANG):\n"
        "  ';' и десятичная запятая там, где дробная часть отделяется запятой (ru_RU), иначе ','.\n"
        "--no-formula-guard - не ставить апостроф перед текстом, начинающимся с =, +, -, @\n"
        "  (для программ статистики: код +7 остаётся +7; для электронных таблиц защиту лучше оставить).\n"
        "\n"
        "Код возврата: 0 - все файлы прочитаны; 1 - какой-то файл отклонён (причина в stderr,\n"
        "остальное записано) или вывод не записан; 2 - ошибка в командной строке.\n");
}
