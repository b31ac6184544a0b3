#include "front/qt/app_icon.h"

#include <QPixmap>

namespace {
#include "pellorin.xpm"
}  // namespace

namespace front {

QIcon AppIcon() { return QIcon(QPixmap(pellorin_xpm)); }

}  // namespace front
