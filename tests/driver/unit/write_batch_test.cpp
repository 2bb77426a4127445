// Queuing the pieces of one write in a batch gives WriteVarList exactly what queuing them one by
// one through AddListWriteVar gives, whatever is pending already.
#include <vector>

#include "core/register_areas.h"
#include "planning/planning.h"
#include "support/driver_fixture.h"

namespace rk27::test {
namespace {

VarInfo Write(int station, int address, int count, char value) {
  VarInfo var = MakeVar("M", kAreaM, address, count, station, kKindWrite);
  var.data = QByteArray(count, value);
  return var;
}

// Bits from `first` on, at station 1, one request each, as SetRegisterData cuts them.
std::vector<VarInfo> Pieces(int first, int bits, char value) {
  std::vector<VarInfo> pieces;
  for (int i = 0; i < bits; ++i) pieces.push_back(Write(1, first + i, 1, value));
  return pieces;
}

struct Case {
  const char* name;
  std::vector<VarInfo> pending;  // WriteVarList before; the first is the head
  int fillers;                   // writes of another station queued behind `pending`
  std::vector<VarInfo> pieces;
};

std::string Describe(const QList<VarInfo>& list) {
  std::string out;
  for (const VarInfo& var : list)
    out += std::to_string(var.station) + "/" + std::to_string(var.address) + "x" +
           std::to_string(var.count) + "=" + Hex(var.data) + " ";
  return out;
}

class WriteBatch : public DriverTest {
 protected:
  void Prepare(Zerin_RK27_Series& target, const Case& c) {
    for (const VarInfo& var : c.pending) target.WriteVarList.append(var);
    for (int i = 0; i < c.fillers; ++i) target.WriteVarList.append(Write(9, i, 1, 0));
  }
};

TEST_F(WriteBatch, QueuesAsAddListWriteVarOneByOne) {
  const Case cases[] = {
      {"empty list", {}, 0, Pieces(0, 4, 1)},
      {"head only, same range", {Write(1, 0, 1, 9)}, 0, Pieces(0, 3, 1)},
      {"pending bits are overwritten in place",
       {Write(1, 50, 1, 9), Write(1, 2, 1, 9), Write(2, 1, 1, 9), Write(1, 1, 1, 9)},
       0,
       Pieces(0, 4, 1)},
      {"first of two matches wins, counts must agree",
       {Write(1, 0, 1, 9), Write(1, 3, 2, 9), Write(1, 3, 1, 8), Write(1, 3, 1, 7)},
       0,
       Pieces(2, 3, 1)},
      {"a full list drops new writes but merges",
       {Write(1, 40, 1, 9), Write(1, 1, 1, 9)},
       253,
       Pieces(0, 3, 1)},
      {"one place left takes the first new write", {Write(1, 40, 1, 9)}, 253, Pieces(0, 3, 1)},
      {"nothing to queue", {Write(1, 0, 1, 9), Write(1, 1, 1, 9)}, 0, {}},
  };
  for (const Case& c : cases) {
    Zerin_RK27_Series reference;
    reference.settings = &info;
    Prepare(reference, c);
    for (const VarInfo& piece : c.pieces) AddListWriteVar(reference, &piece, 0);
    Prepare(driver, c);
    const std::vector<bool> queued = AddListWriteVars(driver, c.pieces, nullptr);
    EXPECT_EQ(Describe(driver.WriteVarList), Describe(reference.WriteVarList)) << c.name;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      bool found = false;
      for (const VarInfo& var : driver.WriteVarList)
        found = found || (var.station == 1 && var.address == c.pieces[i].address &&
                          var.data == c.pieces[i].data);
      EXPECT_EQ(queued[i], found) << c.name << ", piece " << i;
    }
    driver.WriteVarList.clear();
  }
}

}  // namespace
}  // namespace rk27::test
