// Factories of the main window's scanner instances, one file each in
// app/instances/. Each gives its scanner with the main window's configuration
// applied, or null while that language is not offered yet.
#pragma once

#include <memory>

#include "core/scanner.h"

namespace corvane::instances {

std::unique_ptr<TCustomScanner> MakePASCAL();
std::unique_ptr<TCustomScanner> MakeSEHTML();
std::unique_ptr<TCustomScanner> MakeHTML();
std::unique_ptr<TCustomScanner> MakePHP();
std::unique_ptr<TCustomScanner> MakePERL();
std::unique_ptr<TCustomScanner> MakeINI();
std::unique_ptr<TCustomScanner> MakeVisualBasic();
std::unique_ptr<TCustomScanner> MakeCPP();
std::unique_ptr<TCustomScanner> MakeINNO();
std::unique_ptr<TCustomScanner> MakeJAVA();
std::unique_ptr<TCustomScanner> MakeJAVASCRIPT();
std::unique_ptr<TCustomScanner> MakeXML();
std::unique_ptr<TCustomScanner> MakeBORLANDFORM();
std::unique_ptr<TCustomScanner> MakeFOXPRO();

}  // namespace corvane::instances
