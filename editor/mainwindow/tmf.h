// TMF, the main window of the editor.
#pragma once

#include <QMainWindow>

namespace zord {

class TMF : public QMainWindow {
    Q_OBJECT
public:
    explicit TMF(QWidget* parent = nullptr);

    // Sets every text of the window in the current language.
    void retranslate();
};

}  // namespace zord
