// Program-wide state of the joke database.
#include "jokedb/dbstate.h"

EngineContext CodeBase;
TableHandle *WorkingTable = nullptr;
JokeFields Jokes = {};
char workingName[MAX_PATH] = "";
char databaseName[MAX_PATH] = "";
int savedFlag = 1;
QueryHandle *relation = nullptr;
unsigned relationGeneration = 0;
int SortCmd = 109;
StatusPanes *statusPanes = nullptr;
void (*RefreshJokeList)() = nullptr;
