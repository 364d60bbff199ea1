#pragma once

#include <QString>
#include <functional>

namespace vx::data {

// Sees every SQL text as it goes to the server, prepared or run at once.
// Tests set it to prove that nothing a person types becomes part of a
// statement; the program never sets it. An empty function removes it.
void setSqlObserver(std::function<void(const QString& sql)> observer);
void notifySqlObserver(const QString& sql);

} // namespace vx::data
