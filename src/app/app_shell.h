#pragma once

#include "shop/branding.h"

#include <QString>
#include <memory>

class Database;
class DataModule;
class MainWindow;
struct AppContext;

// The life of the program from launch to the main window: branding, splash,
// database and the permission tables. Owns what lives for the whole run.
class AppShell {
public:
    explicit AppShell(QString dataDir);
    ~AppShell();

    // False when the program cannot go on; the reason has been shown.
    bool start();

    const QString& dataDir() const { return dataDir_; }
    const branding::Resources& brand() const { return brand_; }
    Database& database() { return *db_; }
    DataModule& dataModule() { return *dm_; }
    MainWindow& mainWindow() { return *main_; }
    AppContext& context() { return *ctx_; }

private:
    QString dataDir_;
    branding::Resources brand_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
    std::unique_ptr<AppContext> ctx_;
    std::unique_ptr<MainWindow> main_;
};
