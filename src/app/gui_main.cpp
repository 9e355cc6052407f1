// dorvask: the wizard.

#include <QApplication>
#include <QMessageBox>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "dorvask/version.h"
#include "gui/main_window.h"
#include "gui/qt_host.h"
#include "shell/environment.h"
#include "shell/wizard.h"
#include "source/desktop_engine.h"

namespace {

constexpr const char* kUsage =
    "usage: dorvask [--codepage CP]\n"
    "       dorvask --version\n"
    "  --codepage CP   read the source tables in code page CP (e.g. CP1251), whatever\n"
    "                  their headers say\n";

}  // namespace

int main(int argc, char** argv) {
    dorvask::source::OpenOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--version") {
            std::cout << "dorvask " << dorvask::kVersion << "\n"
                      << dorvask::ShippedFileLine("help:    ", "DORVASK.HLP") << "\n"
                      << dorvask::ShippedFileLine("settings:", "dorvask.ini") << "\n";
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--codepage") {
            if (i + 1 >= argc) {
                std::cerr << "dorvask: --codepage needs a code page name\n" << kUsage;
                return 2;
            }
            options.codepage = argv[++i];
        } else if (arg.rfind("--codepage=", 0) == 0) {
            options.codepage = arg.substr(std::strlen("--codepage="));
        }
        // Anything else is left to Qt (-style, -platform, ...).
    }

    QApplication app(argc, argv);
    try {
        dorvask::source::DesktopEngine engine(options);
        dorvask::gui::QtHost host;
        dorvask::Wizard wizard(host, engine, dorvask::DetectEnvironment());
        dorvask::gui::MainWindow window(wizard);
        host.SetWindow(&window, [&window] { window.Refresh(); });
        window.show();
        return QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QString::fromLatin1(dorvask::Wizard::kCaption),
                              QString::fromUtf8(e.what()));
        return 1;
    }
}
