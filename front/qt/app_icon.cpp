#include "front/qt/app_icon.h"

#include <QPixmap>

namespace {
#include "front/resources/pellorin.xpm"
}  // namespace

namespace front {

QIcon AppIcon() { return QIcon(QPixmap(pellorin_xpm)); }

}  // namespace front
