/*
 * Turns the report tool's command line into a TReportOptions or one Russian error sentence, and
 * picks the default CSV separator from the locale. ParseReportArguments walks the arguments once,
 * filling the options and two operand lists, and checks only afterwards which options go with the
 * chosen command, so an option may stand before or after it. Two tables here drive the walk, one
 * of plain commands and one of thresholds held as member pointers; the export table supplies the
 * other commands. GivenThresholdsOver reads the threshold table again to lay the typed values over
 * another set.
 */
#include "report/Arguments.h"

#include "platform/QtText.h"
#include "report/Exports.h"

#include <QLocale>

#include <algorithm>
#include <iterator>

namespace {

struct TCommandName
{
    // Compared with the whole argument, case included; no "=VALUE" form exists for these.
    const char *Name;
    TReportCommand Command;
};

// Besides the exports.
constexpr TCommandName Commands[] = {
    {"--text", TReportCommand::Text},
    {"--group", TReportCommand::Group},
    {"--help", TReportCommand::Help},
    {"--version", TReportCommand::Version},
};

// The CSV exports: the separator and the formula guard are theirs.
bool IsCsv(const TReportOptions &options)
{
    // Export is null for every command that is not an export, so it is tested before it is
    // followed.
    return options.Export && IsCsvExport(*options.Export);
}

bool IsExport(const TReportOptions &options, const char *name)
{
    // Compares the table's own name, such as "GroupCsv", not the option as typed ("--group-csv").
    // Renaming a table entry therefore changes which checks below apply to it.
    return options.Export && QLatin1String(options.Export->Name) == QLatin1String(name);
}

TParsedArguments Fail(const QString &error)
{
    // Options stays empty on failure, so half-filled options do not reach the caller.
    return {std::nullopt, error};
}

// The options that set a verdict's threshold: "--name VALUE" or "--name=VALUE".
struct TThresholdOption
{
    // With its leading dashes, as typed and as quoted in error messages.
    const char *Name;
    bool Whole; // a whole number of pairs, not a decimal
    // Exactly one of Real and Count is set, the one Whole selects; the other is null and must not
    // be followed.
    double TVerdictThresholds::*Real;
    int TVerdictThresholds::*Count;
    // Raised once a value has been read. It tells a typed value that happens to equal the default
    // from no value at all.
    bool TReportOptions::*Given;
};

// A row here serves both parsing and GivenThresholdsOver, but AnyThresholdGiven names its flags
// one by one, so a new threshold needs its flag added there too.
constexpr TThresholdOption ThresholdOptions[] = {
    {"--max-p", false, &TVerdictThresholds::MaxPValue, nullptr, &TReportOptions::MaxPGiven},
    {"--max-cr", false, &TVerdictThresholds::MaxConsistencyRatio, nullptr, &TReportOptions::MaxCrGiven},
    {"--min-seconds-per-pair", false, &TVerdictThresholds::MinSecondsPerPair, nullptr,
     &TReportOptions::MinSecondsGiven},
    {"--max-same-button", true, nullptr, &TVerdictThresholds::MaxSameButtonPairs, &TReportOptions::MaxSameButtonGiven},
};

// Whether the option is given, on its own or with "=VALUE".
bool IsOption(const QString &argument, const char *name)
{
    const QLatin1String option(name);
    // What follows the name must begin with '=': "--max-p=0.01" matches "--max-p", while
    // "--max-pairs" leaves "airs" and does not.
    return argument == option || (argument.startsWith(option) && argument.mid(option.size()).startsWith(QLatin1Char('=')));
}

// Reads the threshold's value (a decimal point or comma) into `options`; the error when it is no number.
QString ReadThreshold(const TThresholdOption &option, const QString &value, TReportOptions &options)
{
    QString text = value.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    // toInt refuses a fraction, so "2.5" is an error for a whole-number option. On failure the
    // threshold keeps its earlier value.
    if (option.Whole) {
        const int count = text.toInt(&ok);
        if (ok)
            options.Thresholds.*option.Count = count;
    } else {
        const double real = text.toDouble(&ok);
        if (ok)
            options.Thresholds.*option.Real = real;
    }
    // Quotes the value as typed, before trimming and the change of comma.
    if (!ok)
        return QStringLiteral("%1: «%2» - не число").arg(QLatin1String(option.Name), value);
    // Reached only after a good parse. The range is not checked here but by ThresholdsProblem,
    // once the whole line has been read.
    options.*option.Given = true;
    return {};
}

} // namespace

QChar CsvSeparatorOfLocale(const QString &lcAll, const QString &lcNumeric, const QString &lang)
{
    // The first name that is not empty decides alone: with LC_ALL=C and LANG=ru_RU.UTF-8 the
    // result is ',' and LANG is not looked at.
    QString name = !lcAll.isEmpty() ? lcAll : !lcNumeric.isEmpty() ? lcNumeric : lang;
    // Drops the encoding and the modifier: "ru_RU.UTF-8" becomes "ru_RU", "de_DE@euro" becomes
    // "de_DE".
    name = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return QLatin1Char(',');
    // QLocale turns a name it does not know into the C locale, which the language test below sends
    // to ','.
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

// Stops at the first problem found. In the loop each kind of argument ends with continue or an
// error, so the code at its foot sees only what nothing above has claimed: a command or an unknown
// option.
TParsedArguments ParseReportArguments(const QStringList &arguments)
{
    TReportOptions options;
    // Set before the loop so that --separator can replace it; separatorGiven then keeps a mere
    // default from being refused for a command that writes no CSV.
    options.Separator = DefaultCsvSeparator();
    bool commandGiven = false;
    bool separatorGiven = false;
    bool guardGiven = false;
    QStringList operands;
    QStringList versus; // the operands after --versus
    bool optionsEnded = false;

    // Counted by index because options that take a value move i on past it.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // A lone "-" is an operand, since it can stand for standard output. After "--" everything
        // is an operand, even "--versus": "--text -- -old.txt" reads the path "-old.txt".
        if (optionsEnded || argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
            (options.VersusGiven ? versus : operands) << argument;
            continue;
        }
        if (argument == QLatin1String("--versus")) {
            if (options.VersusGiven)
                return Fail(QStringLiteral("--versus можно задать только один раз: групп две"));
            // Operands from here on belong to the second group. OUT is taken from the first list,
            // so it must come before --versus: "--group-csv out.csv a --versus b" gives {out.csv,
            // a} and {b}.
            options.VersusGiven = true;
            continue;
        }
        if (argument == QLatin1String("--norms") || argument.startsWith(QLatin1String("--norms="))) {
            // The path itself serves as the "given" mark, which works because an empty one is
            // refused below.
            if (!options.NormsPath.isEmpty())
                return Fail(QStringLiteral("--norms можно задать только один раз"));
            // Cuts at the first '=' only, so "--norms=a=b.txt" names the file "a=b.txt".
            if (argument.contains(QLatin1Char('=')))
                options.NormsPath = argument.section(QLatin1Char('='), 1);
            else if (i + 1 < arguments.size())
                options.NormsPath = arguments[++i];
            // Catches both "--norms" at the end of the line and "--norms=" with nothing after it.
            if (options.NormsPath.isEmpty())
                return Fail(QStringLiteral("после --norms нужен файл норм"));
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
            // Both accepted values are one character long, which at(0) below relies on; an empty
            // value is refused here.
            if (value != QLatin1String(",") && value != QLatin1String(";"))
                return Fail(QStringLiteral("разделитель может быть только ',' или ';', а не «%1»").arg(value));
            options.Separator = value.at(0);
            separatorGiven = true;
            continue;
        }
        if (argument == QLatin1String("--anonymise")) {
            options.Anonymise = true;
            continue;
        }
        if (argument == QLatin1String("--key") || argument.startsWith(QLatin1String("--key="))) {
            if (argument.contains(QLatin1Char('=')))
                options.KeyFile = argument.section(QLatin1Char('='), 1);
            else if (i + 1 < arguments.size())
                options.KeyFile = arguments[++i];
            if (options.KeyFile.isEmpty())
                return Fail(QStringLiteral("после --key нужен файл ключа обезличивания"));
            continue;
        }
        if (argument == QLatin1String("--no-formula-guard")) {
            options.FormulaGuard = false;
            // Kept apart from FormulaGuard so that the option can be refused for outputs other
            // than CSV.
            guardGiven = true;
            continue;
        }
        const auto *threshold = std::find_if(std::begin(ThresholdOptions), std::end(ThresholdOptions),
                                             [&](const TThresholdOption &t) { return IsOption(argument, t.Name); });
        if (threshold != std::end(ThresholdOptions)) {
            QString value;
            // The argument is either the bare name or the name with '=', so a '=' here always
            // marks an attached value.
            if (argument.contains(QLatin1Char('='))) {
                value = argument.section(QLatin1Char('='), 1);
            } else if (i + 1 < arguments.size()) {
                // Taken whatever it begins with, so "--max-p -1" is read as -1 and not as an
                // option.
                value = arguments[++i];
            } else {
                return Fail(QStringLiteral("после %1 нужно число").arg(QLatin1String(threshold->Name)));
            }
            // A repeated threshold is allowed, and the last value stands.
            const QString error = ReadThreshold(*threshold, value, options);
            if (!error.isEmpty())
                return Fail(error);
            continue;
        }
        const auto *known = std::find_if(std::begin(Commands), std::end(Commands),
                                         [&](const TCommandName &c) { return argument == QLatin1String(c.Name); });
        // Null when the argument names no export.
        const TExport *exported = ExportOfOption(argument);
        if (known == std::end(Commands) && !exported)
            return Fail(QStringLiteral("неизвестный параметр «%1»").arg(argument));
        // Refuses the same command twice as well as two different ones.
        if (commandGiven)
            return Fail(QStringLiteral("можно задать только одно действие, а «%1» уже второе").arg(argument));
        // known is followed only when exported is null, and the check above has then proved that
        // it was found.
        options.Command = exported ? TReportCommand::Export : known->Command;
        // Null for a plain command, which IsCsv and IsExport count on.
        options.Export = exported;
        commandGiven = true;
    }

    // Still Window when the line named no command. The checks from here on need the final command,
    // which is why they wait for the end of the loop.
    const TReportCommand command = options.Command;
    if (separatorGiven && !IsCsv(options))
        return Fail(QStringLiteral("--separator относится только к выгрузкам CSV"));
    if (guardGiven && !IsCsv(options))
        return Fail(QStringLiteral("--no-formula-guard относится только к выгрузкам CSV"));
    if (options.Anonymise && command != TReportCommand::Text && command != TReportCommand::Group
        && command != TReportCommand::Export)
        return Fail(QStringLiteral("--anonymise относится только к --text, --group и выгрузкам в файл"));
    // No throwaway key: pseudonyms that no key reproduces could never be tied back to anyone.
    if (options.Anonymise && options.KeyFile.isEmpty())
        return Fail(QStringLiteral("--anonymise требует --key ФАЙЛ: ключ, по которому коды заменяются псевдонимами "
                                   "(создаётся при первом использовании; храните его отдельно от выгрузок)"));
    // Together with the check above, --key and --anonymise are accepted only as a pair.
    if (!options.KeyFile.isEmpty() && !options.Anonymise)
        return Fail(QStringLiteral("--key относится только к --anonymise"));
    if (options.AnyThresholdGiven()) {
        // Looks at the whole set, with the defaults standing in for thresholds that were not
        // typed.
        const std::string problem = ThresholdsProblem(options.Thresholds);
        if (!problem.empty())
            return Fail(Q(problem));
        // The outputs that accept typed thresholds; for any other they are refused rather than
        // silently ignored.
        const bool judged = command == TReportCommand::Window || command == TReportCommand::Text
                            || (options.Export && QLatin1String(options.Export->Name) == QLatin1String("ScoresCsv"))
                            || (options.Export && QLatin1String(options.Export->Name) == QLatin1String("Pdf"));
        if (!judged)
            return Fail(QStringLiteral("пороги оценки относятся только к окну, --text, --scores-csv и --pdf"));
    }
    const bool grouped = command == TReportCommand::Group || IsExport(options, "GroupCsv") || IsExport(options, "GroupPdf");
    if (options.VersusGiven && !grouped)
        return Fail(QStringLiteral("--versus относится только к --group, --group-csv и --group-pdf"));
    // The second group needs its own check, because the test for missing paths further down looks
    // only at the first.
    if (options.VersusGiven && versus.isEmpty())
        return Fail(QStringLiteral("после --versus не указан ни один файл или папка второй группы"));
    if (!options.NormsPath.isEmpty() && command != TReportCommand::Text && !IsExport(options, "ScoresCsv")
        && !IsExport(options, "Pdf"))
        return Fail(QStringLiteral("--norms относится только к --text, --scores-csv и --pdf"));
    // Returns before the path checks, since these two need no files.
    if (command == TReportCommand::Help || command == TReportCommand::Version) {
        if (!operands.isEmpty())
            return Fail(QStringLiteral("лишний аргумент «%1»").arg(operands.first()));
        return {options, {}};
    }
    if (command == TReportCommand::Export) {
        if (operands.isEmpty())
            return Fail(QStringLiteral("не указан файл для записи (OUT)"));
        // Removes OUT from the list, leaving only paths: "--pdf out.pdf a b" writes out.pdf from
        // {a, b}. With "--pdf out.pdf" alone the list is now empty and the check below refuses it.
        options.Out = operands.takeFirst();
    }
    // The window may open without a path, so its branch is left empty to keep it away from the
    // error in the next one.
    if (command == TReportCommand::Window) {
        // Several folders at once: a testing room's share beside a local folder.
    } else if (operands.isEmpty()) {
        return Fail(QStringLiteral("не указан ни один файл или папка с результатами"));
    }
    // OUT has already been taken out, so "-" is accepted there as standard output yet refused as
    // an input path, even after "--".
    if (operands.contains(QLatin1String("-")) || versus.contains(QLatin1String("-")))
        return Fail(QStringLiteral("результаты читаются только из файлов и папок, не из стандартного ввода"));
    options.Paths = operands;
    options.VersusPaths = versus;
    return {options, {}};
}

// Works on its own copy of `base`. If base holds a p of 0.01 and a CR of 0.20 and the line gave
// only --max-p 0.05, the result is 0.05 and 0.20.
TVerdictThresholds GivenThresholdsOver(const TReportOptions &options, TVerdictThresholds base)
{
    for (const TThresholdOption &option : ThresholdOptions) {
        // Goes by the flag and not by the value, so typing the default still overrides the base.
        if (!(options.*option.Given))
            continue;
        if (option.Whole)
            base.*option.Count = options.Thresholds.*option.Count;
        else
            base.*option.Real = options.Thresholds.*option.Real;
    }
    return base;
}

namespace {

// The .sav exports' lines, in a build that has them.
QString SavUsage()
{
#if defined(TORVEL_SAV_EXPORT)
    return QStringLiteral(
        "  torvel12-report --sav OUT PATH...        SPSS (.sav): строка на обследование и часть, с метками\n"
        "  torvel12-report --sav-long OUT PATH...   SPSS (.sav): строка на каждый ответ, с метками\n");
#else
    // Each usage line carries its own line break, so an empty text leaves no gap in the list.
    return {};
#endif
}

} // namespace

QString ReportUsage()
{
    // Written by hand: neither the option tables nor the defaults shown in parentheses feed it, so
    // a change to either must be repeated here.
    return QStringLiteral(
        "Использование:\n"
        "  torvel12-report [PATH...]                окно просмотра результатов (по умолчанию папка опросника)\n"
        "  torvel12-report --text PATH...           текстовая сводка каждого обследования\n"
        "  torvel12-report --scores-csv OUT PATH... CSV: строка на обследование (баллы, доли, согласованность)\n"
        "  torvel12-report --pairs-csv OUT PATH...  CSV: строка на обследование и часть, 66 ответов по парам\n"
        "  torvel12-report --summary-csv OUT PATH... CSV: по группе N, среднее и SD каждой доли\n"
        "  torvel12-report --pdf OUT PATH...        отчёт PDF: каждое обследование с новой страницы, в одном файле\n"
        "  torvel12-report --long-csv OUT PATH...   CSV: строка на каждый ответ (длинный формат)\n"
        )
        + SavUsage() + QStringLiteral(
        "  torvel12-report --group PATH... [--versus PATH...]\n"
        "                                           показатели группы по частям (все PATH - одна группа);\n"
        "                                           с --versus - вторая группа рядом (два отдела, до и после)\n"
        "  torvel12-report --group-csv OUT PATH... [--versus PATH...]\n"
        "                                           CSV: показатели группы, строка на группу, часть и фактор\n"
        "  torvel12-report --group-pdf OUT PATH... [--versus PATH...]\n"
        "                                           отчёт группы PDF: показатели, графики средних, состав по кодам\n"
        "  torvel12-report --save-norms OUT PATH... файл норм: n, среднее, SD и процентили долей группы\n"
        "  torvel12-report --help | --version\n"
        "\n"
        "PATH - файл результатов или папка (читается со всеми вложенными папками); из нескольких\n"
        "папок (общая папка и папка этого компьютера) каждое обследование берётся один раз.\n"
        "OUT - имя обычного файла (не записи обследования) или '-' для стандартного вывода.\n"
        "--separator ';' - разделитель CSV; по умолчанию по языковым настройкам (LC_ALL, LC_NUMERIC, LANG):\n"
        "  ';' и десятичная запятая там, где дробная часть отделяется запятой (ru_RU), иначе ','.\n"
        "--no-formula-guard - не ставить апостроф перед текстом, начинающимся с =, +, -, @\n"
        "  (для программ статистики: код +7 остаётся +7; для электронных таблиц защиту лучше оставить).\n"
        "--norms FILE - сравнить каждое обследование с нормами (--text, --scores-csv, --pdf):\n"
        "  z, стен и процентиль каждого фактора; в CSV - новые столбцы в конце строки.\n"
        "--anonymise --key ФАЙЛ - обезличить (--text, --group и любая выгрузка): без фамилии и пути к файлу,\n"
        "  код заменён псевдонимом, который зависит только от кода и ключа; файл ключа создаётся\n"
        "  при первом использовании, тот же ключ даёт те же псевдонимы. Храните ключ отдельно от выгрузок.\n"
        "\n"
        "Пороги оценки пригодности каждой части (окно, --text, --scores-csv, --pdf):\n"
        "  --max-p P                  не интерпретировать при p >= P: d не отличимо от случайного (0.05)\n"
        "  --max-cr CR                с осторожностью при CR выше CR (0.10)\n"
        "  --min-seconds-per-pair S   не интерпретировать быстрее S с на пару в среднем (1; 0 - не проверять)\n"
        "  --max-same-button N        с осторожностью, если одна кнопка больше чем в N парах из 66 (33)\n"
        "\n"
        "Код возврата: 0 - все файлы прочитаны; 1 - какой-то файл отклонён (причина в stderr,\n"
        "остальное записано) или вывод не записан; 2 - ошибка в командной строке.\n");
}
