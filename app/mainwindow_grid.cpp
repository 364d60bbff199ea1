#include "mainwindow.h"

#include <QVBoxLayout>

namespace vx::app {

void TForm1::buildGrid(QWidget*, QVBoxLayout*)
{
}

} // namespace vx::app
