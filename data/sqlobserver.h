#pragma once

#include <QString>
#include <functional>

namespace vx::data {

// Sees every SQL text as it goes to the server, prepared or run at once.
// Tests add observers to prove that nothing a person types becomes part of a
// statement; the program never adds one. Several may watch at once.
int addSqlObserver(std::function<void(const QString& sql)> observer);
void removeSqlObserver(int id);
void notifySqlObserver(const QString& sql);

} // namespace vx::data
