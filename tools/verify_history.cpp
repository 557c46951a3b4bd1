// talven-verify-history [--idnum ID] [CONNECTION-STRING]
//
// Checks the hash chain of every stored image's history in the hospital database (or of one
// admission's images) and prints each gap, altered entry or broken link. The connection string
// is the component's (Provider=SQLite;Data Source=... or an ODBC string); without the argument
// it is read from the environment variable TALVEN_CONNECTION, which keeps a password out of
// the process list. Exit status: 0 the history is intact, 1 something is wrong with it, 2 it
// could not be checked.

#include "platform/data/connection.h"
#include "platform/data/connection_string.h"
#include "platform/toolkit/toolkit_error.h"
#include "storage/database_failure_words.h"
#include "storage/image_history/history_chain.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

// A whole table may take long to read; a limit the connection string sets still applies.
constexpr int VerifierTimeLimitSeconds = 3600;

int run(const QString& connectionString, const std::optional<QString>& idNum) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString name = QStringLiteral("talven-verify-history");
    try {
        talven::data::Connection connection(
            talven::data::openConnectionString(connectionString, name));
        connection.setTimeLimit(
            talven::data::connectionStringValue(connectionString, QStringLiteral("Command Timeout"))
                    .isEmpty()
                ? VerifierTimeLimitSeconds
                : talven::data::timeLimitOf(connectionString));
        const talven::storage::HistoryCheck check =
            talven::storage::checkImageHistory(connection, idNum);
        for (const talven::storage::HistoryProblem& problem : check.problems) {
            out << problem.idNum << " / " << problem.fileName << ", version " << problem.versionNo
                << ": " << problem.what << "\n";
        }
        out << "Checked " << check.entries << " entries of " << check.images << " images: "
            << (check.intact() ? QStringLiteral("the history is intact.")
                               : QStringLiteral("%1 problems found.").arg(check.problems.size()))
            << "\n";
        return check.intact() ? 0 : 1;
    } catch (const talven::toolkit::ToolkitError& failure) {
        err << "talven-verify-history: the history could not be checked: "
            << talven::failureDescription(failure) << "\n";
        return 2;
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Checks the hash chains of the image history. Exit status 0: intact; "
                       "1: a gap, an altered entry or a broken link; 2: not checked."));
    parser.addHelpOption();
    const QCommandLineOption idNum(QStringLiteral("idnum"),
                                   QStringLiteral("Check only the images of this admission."),
                                   QStringLiteral("ID"));
    parser.addOption(idNum);
    parser.addPositionalArgument(
        QStringLiteral("connection"),
        QStringLiteral("The connection string; default: the TALVEN_CONNECTION variable."));
    parser.process(app);
    QString connectionString = parser.positionalArguments().value(0);
    if (connectionString.isEmpty()) {
        connectionString = qEnvironmentVariable("TALVEN_CONNECTION");
    }
    if (connectionString.isEmpty() || parser.positionalArguments().size() > 1) {
        std::fputs("talven-verify-history: give one connection string (or set "
                   "TALVEN_CONNECTION); see --help\n",
                   stderr);
        return 2;
    }
    return run(connectionString,
               parser.isSet(idNum) ? std::optional<QString>(parser.value(idNum)) : std::nullopt);
}
