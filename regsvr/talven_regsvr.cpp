// talven-regsvr: registers or unregisters the classes of an in-process component library, for
// the calling user or for every user of the workstation, through the library's own entry points
// (DllInstall, or DllRegisterServer and DllUnregisterServer).
#include "prjTalvenDLL/com.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// Exit statuses, in the order of the platform's registration tool.
enum Status {
    // The help text in main lists these numbers for scripts that call the tool, so a change here
    // must be made there too. The value 2 is not used.
    Done = 0,
    WrongUsage = 1,
    LibraryNotLoaded = 3,
    EntryPointMissing = 4,
    RegistrationFailed = 5,
    NeedsAdministrator = 6,
};

using Install = HRESULT(TALVEN_STDCALL*)(BOOL, LPCOLESTR);
using Register = HRESULT(TALVEN_STDCALL*)();
using TakeErrorInfo = HRESULT(TALVEN_STDCALL*)(ULONG, IErrorInfo**);
using FreeText = void(TALVEN_STDCALL*)(BSTR);

QTextStream& err() {
    // One stream serves the whole run. What it buffers is written out at the latest when statics
    // are destroyed, which returning from main brings about.
    static QTextStream stream(stderr);
    return stream;
}

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

// The reason the library gave for its failure, when it keeps one.
QString reasonFrom(void* library, HRESULT status) {
    // Both functions are looked up through the library's handle, so that the error object and its
    // text are handled by the runtime that the library itself uses. If either is missing, the
    // status number alone is reported.
    const auto take = reinterpret_cast<TakeErrorInfo>(dlsym(library, "GetErrorInfo"));
    const auto freeText = reinterpret_cast<FreeText>(dlsym(library, "SysFreeString"));
    IErrorInfo* info = nullptr;
    QString reason;
    // The test is for S_OK and not for SUCCEEDED, because GetErrorInfo answers S_FALSE, also a
    // success code, when there is no error object.
    if (take && freeText && take(0, &info) == S_OK && info) {
        BSTR description = nullptr;
        if (SUCCEEDED(info->GetDescription(&description)) && description) {
            reason = QString::fromUtf16(description);
        }
        // The caller owns both the description and the error object. The description may still be
        // null here, which SysFreeString accepts.
        freeText(description);
        info->Release();
    }
    if (reason.isEmpty()) {
        // The cast keeps a failure status, a negative number, from being printed with a sign:
        // -2147024891 becomes 0x80070005.
        reason = QStringLiteral("it failed with status 0x%1")
                     .arg(quint32(status), 8, 16, QLatin1Char('0'));
    }
    return reason;
}

} // namespace

// Works in steps that each end the run with their own status: read the command line, load the
// library, find its entry points, call one of them, and report. Messages about failures go to the
// error stream, and only the help and the success line go to standard output.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("talven-regsvr"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral(
            "Registers the classes of an in-process component library, so that hosts create them "
            "by their registered names (prjTalvenDLL.clsAnatomicalDiagram).\n\n"
            "LIBRARY defaults to %1.\n\n"
            "--user writes the calling user's registry, $XDG_CONFIG_HOME/talven-com/classes.ini "
            "(~/.config/talven-com/classes.ini). --machine writes the machine-wide registry, "
            "talven-com/classes.ini in the first folder of $XDG_CONFIG_DIRS (/etc/xdg), which "
            "every user reads after their own file; it needs administrator rights. Other "
            "programs' entries in the files are kept as they are.\n\n"
            "Exit status: 0 done; 1 wrong usage; 3 the library cannot be loaded; 4 it has no "
            "registration entry point for what was asked; 5 the registration failed; 6 it needs "
            "administrator rights.")
            .arg(QStringLiteral(TALVEN_INSTALLED_LIBRARY)));
    const QCommandLineOption unregister({QStringLiteral("u"), QStringLiteral("unregister")},
                                        QStringLiteral("Remove the library's registration."));
    const QCommandLineOption user(QStringLiteral("user"),
                                  QStringLiteral("For the calling user only (the default)."));
    const QCommandLineOption machine(
        QStringLiteral("machine"),
        QStringLiteral("For every user of this workstation (administrators only)."));
    const QCommandLineOption silent({QStringLiteral("s"), QStringLiteral("silent")},
                                    QStringLiteral("No message when it succeeds."));
    parser.addOptions({unregister, user, machine, silent});
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("LIBRARY"),
                                 QStringLiteral("The component library to register."),
                                 QStringLiteral("[LIBRARY]"));
    // parse() only reports errors, while process() would print them and end the program itself.
    // That keeps the exit status in this function's hands, and is why --help has to be handled
    // below.
    if (!parser.parse(application.arguments())) {
        err() << "talven-regsvr: " << parser.errorText() << "\n"
              << "Try 'talven-regsvr --help'.\n";
        return WrongUsage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out() << parser.helpText();
        return Done;
    }
    const QStringList positional = parser.positionalArguments();
    // Giving --user alone changes nothing, as it is the default; it is read only here, to refuse
    // it together with --machine.
    if (positional.size() > 1 || (parser.isSet(user) && parser.isSet(machine))) {
        err() << "talven-regsvr: give one library, and --user or --machine, not both.\n"
              << "Try 'talven-regsvr --help'.\n";
        return WrongUsage;
    }
    const bool install = !parser.isSet(unregister);
    const bool forMachine = parser.isSet(machine);
    // Always by path: a bare name would be looked for on the loader's search path.
    const QString path = QFileInfo(positional.isEmpty() ? QStringLiteral(TALVEN_INSTALLED_LIBRARY)
                                                        : positional.first())
                             .absoluteFilePath();

    // RTLD_NOW resolves the library's symbols at once, so a missing dependency shows up here as
    // status 3 and not in the middle of a registration. RTLD_LOCAL keeps its symbols from being
    // used to resolve those of libraries loaded later.
    void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        err() << "talven-regsvr: " << path << " cannot be loaded: " << dlerror() << "\n";
        return LibraryNotLoaded;
    }
    const auto dllInstall = reinterpret_cast<Install>(dlsym(library, "DllInstall"));
    // With --unregister this pointer holds the unregistering function, despite its name. Both take
    // no arguments, so one type serves for the two.
    const auto dllRegister = reinterpret_cast<Register>(
        dlsym(library, install ? "DllRegisterServer" : "DllUnregisterServer"));
    // DllInstall can do everything, since it is told both the action and the scope. The older pair
    // cannot be told a scope and so serves only the calling user: a library that has just
    // DllRegisterServer can be registered with --user, but ends with status 4 for --machine or
    // --unregister.
    if (!dllInstall && (forMachine || !dllRegister)) {
        err() << "talven-regsvr: " << path << " cannot be "
              << (install ? "registered" : "unregistered")
              << (forMachine ? " for every user: it has no DllInstall entry point.\n"
                             : ": it has no registration entry points.\n");
        return EntryPointMissing;
    }

    // DllInstall is preferred whenever it exists, also for a single user. The scope is passed as
    // UTF-16 text, hence the u prefix.
    const HRESULT status =
        dllInstall ? dllInstall(install ? 1 : 0, forMachine ? u"machine" : u"user") : dllRegister();
    // Used only in the messages. Where USER is not set, as in some service environments, the
    // numeric user id stands in for the name.
    const QString whom = forMachine ? QStringLiteral("every user of this workstation")
                                    : QStringLiteral("user %1").arg(
                                          qEnvironmentVariable("USER", QString::number(getuid())));
    // FAILED is true for negative statuses only, so S_FALSE counts as done.
    if (FAILED(status)) {
        err() << "talven-regsvr: " << path << " was not "
              << (install ? "registered" : "unregistered") << " for " << whom << ": "
              << reasonFrom(library, status) << "\n";
        // Refused access gets its own status, so that a script can tell that more rights are
        // needed from other failures. The library's reason has been printed by then in either
        // case.
        if (status == E_ACCESSDENIED) {
            err() << "Run the command as an administrator, for example with sudo.\n";
            return NeedsAdministrator;
        }
        return RegistrationFailed;
    }
    // --silent holds back this line alone; errors are printed regardless.
    if (!parser.isSet(silent)) {
        out() << (install ? "Registered " : "Unregistered ") << path << " for " << whom << ".\n";
    }
    // The library stays loaded until the process ends: its objects may still be in use by the
    // toolkit's clean-up.
    return Done;
}
