#pragma once

class Database;

namespace pos {

// Appends 101 counter-sale customer groups after the highest group number:
// "第n组", not in use. One transaction. Returns the first new number.
int createPosGroups(Database& db);

} // namespace pos
