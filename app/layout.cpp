#include "app/layout.h"

int DialogUnitsToPixels(int bx, int units) {
  int16_t product = static_cast<int16_t>(static_cast<uint16_t>(bx * units));
  return product / 4;
}

LayoutRect ListRect(int clientWidth, int clientHeight, int sb) {
  return {kListLeft, kListTop, clientWidth - 20, clientHeight - sb - 45};
}

LayoutRect TitleButtonRect(int clientWidth, int bx) {
  int start = DialogUnitsToPixels(bx, kTabStops[1]);
  return {start + 10, kHeaderTop, (clientWidth - 20) - start, kHeaderHeight};
}

MainLayout ComputeMainLayout(int clientWidth, int clientHeight, int sb, int bx) {
  MainLayout m;
  m.list = ListRect(clientWidth, clientHeight, sb);
  int typeStart = DialogUnitsToPixels(bx, kTabStops[0]);
  m.header[0] = {10, kHeaderTop, typeStart, kHeaderHeight};
  m.header[1] = {10 + typeStart, kHeaderTop, DialogUnitsToPixels(bx, kTabStops[1] - kTabStops[0]),
                 kHeaderHeight};
  m.header[2] = TitleButtonRect(clientWidth, bx);
  return m;
}
