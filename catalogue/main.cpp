// The program block of Quilvesta: splash, data module, main window, message loop.
#include <memory>

#include "platform/common/Exception.h"
#include "platform/db/Connection.h"
#include "platform/os/SingleInstance.h"
#include "platform/widgets/MediaPlayer.h"

#include "core/DataModule.h"
#include "core/Messages.h"

#include "catalogue/Application.h"
#include "catalogue/MainWindow.h"
#include "catalogue/Splash.h"

int main(int argc, char **argv)
{
    QuilvestaApplication app(argc, argv);
    // Before anything touches QtMultimedia (the start sound, the media browser).
    PrepareMediaBackend();

    std::unique_ptr<TSplashForm> splash(TSplashForm::ShowSplash());
    DMM = new TDMM(QString(), app.arguments().mid(1), &app);
    if (DMM->IsSecondInstance())
        return 0;
    bool failed = false;
    if (DMM->GetConnection()->connected()) {
        // Outside the message loop nothing else catches: an error here gets the box, and the
        // program ends without a main window.
        try {
            FormMainCatalogo = new TFormMainCatalogo;
            FormMainCatalogo->setAttribute(Qt::WA_DeleteOnClose);
            app.onException = [](const QString &m) {
                if (FormMainCatalogo)
                    FormMainCatalogo->ApplicationEvents1Exception(m);
            };
            QObject::connect(DMM->JvAppInstances1(), &os::SingleInstance::messageReceived, FormMainCatalogo,
                             &TFormMainCatalogo::BringToFront);
            FormMainCatalogo->show();
        } catch (const Exception &e) {
            failed = true;
            splash.reset();
            ShowError(e.message());
        } catch (const std::exception &e) {
            failed = true;
            splash.reset();
            ShowError(QString::fromUtf8(e.what()));
        }
    }
    splash.reset();
    if (failed) {
        app.onException = nullptr;
        delete FormMainCatalogo;
        FormMainCatalogo = nullptr;
        delete DMM;
        DMM = nullptr;
        return 1;
    }
    // The data module has shown why the start failed; a script sees it in the exit status.
    if (!FormMainCatalogo)
        return 1;
    const int rc = app.exec();
    delete DMM;
    DMM = nullptr;
    return rc;
}
