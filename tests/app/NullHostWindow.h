// The main window on a fresh null host, shown on the batch page: the tools'
// tests drive its buttons without a display. The host it had is put back
// to a fresh one afterwards, so a test leaves no window behind.
#pragma once

#include <memory>

#include "app/MainWindow.h"
#include "platform/ui/host/NullHost.h"

namespace velmo::app {

class TNullHostWindow {
public:
    TNullHostWindow() : Host(std::make_shared<TNullHost>()) {
        SetWindowHost(Host);
        Form = std::make_unique<TForm_main>(nullptr);
        Form->Show();
        Form->btn2Click(nullptr);
        vcl::Application()->ProcessMessages();
    }
    ~TNullHostWindow() {
        Form.reset();
        SetWindowHost(std::make_shared<TNullHost>());
    }
    TNullHostWindow(const TNullHostWindow&) = delete;
    TNullHostWindow& operator=(const TNullHostWindow&) = delete;

    std::shared_ptr<TNullHost> Host;
    std::unique_ptr<TForm_main> Form;
};

}  // namespace velmo::app
