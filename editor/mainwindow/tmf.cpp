#include "tmf.h"

#include "editor/ui/translate.h"

namespace zord {

TMF::TMF(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MF"));
    resize(800, 560);
    retranslate();
}

void TMF::retranslate() { setWindowTitle(tx("ZORD: <none>")); }

}  // namespace zord
