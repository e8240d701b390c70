#include "jokedb/paircopy.h"

#include <chrono>
#include <vector>

namespace {

// A megabyte a read and a write: a copy of a large database takes a few
// hundred of each.
constexpr size_t kPiece = size_t(1) << 20;

}  // namespace

PairCopy::~PairCopy() {
  Cancel();
}

bool PairCopy::Start(const std::string &fromDbf, const std::string &fromDbt, const std::string &toDbf,
                     const std::string &toDbt, std::function<void()> finished) {
  Cancel();
  toDbf_ = toDbf;
  toDbt_ = toDbt;
  finished_callback_ = std::move(finished);
  why_.clear();
  ok_ = false;
  stop_ = false;
  finished_ = false;
  flushed_ = false;
  copied_ = 0;
  // The sources are opened and the targets made here, so that what is
  // missing, or a name taken, is told before anything runs.
  auto refuse = [&](const RawFile &file, const std::string &name, const char *what) {
    why_ = file.Problem().empty() ? name + what : file.Problem();
    sourceDbf_.Close();
    sourceDbt_.Close();
    targetDbf_.Close();
    targetDbt_.Close();
    return false;
  };
  if (!sourceDbt_.Open(fromDbt, true)) return refuse(sourceDbt_, fromDbt, " cannot be opened");
  if (!sourceDbf_.Open(fromDbf, true)) return refuse(sourceDbf_, fromDbf, " cannot be opened");
  if (!targetDbt_.Create(toDbt)) return refuse(targetDbt_, toDbt, " cannot be created");
  if (!targetDbf_.Create(toDbf)) {
    refuse(targetDbf_, toDbf, " cannot be created");
    RemoveFile(toDbt);
    return false;
  }
  total_ = sourceDbf_.Size() + sourceDbt_.Size();
  active_ = true;
  flushing_ = true;
  try {
    thread_ = std::thread(&PairCopy::Run, this);
  } catch (const std::exception &) {
    // No thread to be had: the copy is made here and now.
    Run();
  }
  return true;
}

void PairCopy::Run() {
  const bool ok = CopyOne(&sourceDbt_, &targetDbt_, toDbt_) && CopyOne(&sourceDbf_, &targetDbf_, toDbf_);
  sourceDbf_.Close();
  sourceDbt_.Close();
  // The targets stay open until the program has taken them over (Release):
  // a file nobody holds open would look left behind to the start-up
  // cleanup of another running copy of the program, which removes such
  // files.
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ok_ = ok;
  }
  finished_ = true;
  if (finished_callback_) finished_callback_();
  // The copy reaches the disk while the program goes on with it.  A file
  // held open for that cannot be renamed over, so the program waits for
  // the push (WaitFlushed) before it replaces the files.
  if (ok && !stop_) flushed_ = FlushFile(toDbt_) && !stop_ && FlushFile(toDbf_);
  flushing_ = false;
}

bool PairCopy::CopyOne(RawFile *from, RawFile *to, const std::string &toName) {
  std::vector<uint8_t> piece;
  try {
    piece.resize(kPiece);
  } catch (const std::bad_alloc &) {
    Fail("there is not enough memory to copy the database");
    return false;
  }
  const uint64_t size = from->Size();
  for (uint64_t pos = 0; pos < size;) {
    if (stop_) {
      Fail("the copy was stopped");
      return false;
    }
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kPiece, size - pos));
    if (!from->ReadExact(pos, piece.data(), want)) {
      Fail(from->Problem().empty() ? "a file of the database could not be read" : from->Problem());
      return false;
    }
    if (!to->WriteAt(pos, piece.data(), want)) {
      Fail(to->Problem().empty() ? toName + " could not be written" : to->Problem());
      return false;
    }
    pos += want;
    copied_ += want;
  }
  // A file that grew meanwhile was being written by another program.
  uint64_t now = 0;
  if (from->CurrentSize(&now) && now != size) {
    Fail("the database was changed by another program while it was copied");
    return false;
  }
  return true;
}

void PairCopy::Fail(const std::string &why) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (why_.empty()) why_ = why;
}

bool PairCopy::Wait() {
  if (!active_) return false;
  while (!finished_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  active_ = false;
  bool ok;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ok = ok_;
  }
  if (!ok) {
    if (thread_.joinable()) thread_.join();
    Release();
    RemoveTargets();
  }
  return ok;
}

void PairCopy::Release() {
  targetDbf_.Close();
  targetDbt_.Close();
}

bool PairCopy::WaitFlushed() {
  if (thread_.joinable()) thread_.join();
  return flushed_;
}

void PairCopy::Cancel() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  Release();
  if (!active_) return;
  active_ = false;
  RemoveTargets();
}

void PairCopy::RemoveTargets() {
  if (!toDbf_.empty()) RemoveFile(toDbf_);
  if (!toDbt_.empty()) RemoveFile(toDbt_);
}

std::string PairCopy::Why() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return why_;
}
