// The instructions that touch nothing but their inline operands, the evaluation stack, plain
// variables and the pointer: constants, variables, stack, arithmetic, comparisons and jumps. Each
// body is written once over an operand source `m`, which offers FetchByte, FetchUInt16,
// FetchInt16, FetchInt32, Push, Pop, Peek, ReadVariable, WriteVariable and JumpBy. Their table
// handlers run them over the engine's registers; the interpreter loop runs them over its own
// locals. None of them may allocate, load a glob or change the current slot: the loop relies on
// that to keep the code base in a local across them.
#pragma once

#include <cstdint>

namespace zorbo::simple {

// 32-bit arithmetic wraps: it is done in unsigned types.
inline int32_t Wrap(uint32_t value) { return static_cast<int32_t>(value); }
inline uint32_t U(int32_t value) { return static_cast<uint32_t>(value); }

template <typename M, typename F>
inline void Binary(M& m, F f) {
  const int32_t b = m.Pop();
  const int32_t a = m.Pop();
  m.Push(f(a, b));
}

template <typename M> inline void PushByte(M& m) { m.Push(m.FetchByte()); }
template <typename M> inline void PushWord(M& m) { m.Push(m.FetchInt16()); }
template <typename M> inline void PushDword(M& m) { m.Push(m.FetchInt32()); }
template <typename M> inline void PushVar(M& m) { m.Push(m.ReadVariable(m.FetchUInt16())); }

template <typename M> inline void WriteVar(M& m) {
  const uint16_t word = m.FetchUInt16();
  m.WriteVariable(word, m.Pop());
}

template <typename M> inline void IncVar(M& m) {
  const uint16_t word = m.FetchUInt16();
  m.WriteVariable(word, Wrap(U(m.ReadVariable(word)) + 1u));
}

template <typename M> inline void DecVar(M& m) {
  const uint16_t word = m.FetchUInt16();
  m.WriteVariable(word, Wrap(U(m.ReadVariable(word)) - 1u));
}

template <typename M> inline void Dup(M& m) { m.Push(m.Peek()); }
template <typename M> inline void Not(M& m) { m.Push(m.Pop() == 0 ? 1 : 0); }
template <typename M> inline void Eq(M& m) { Binary(m, [](int32_t a, int32_t b) { return a == b ? 1 : 0; }); }
template <typename M> inline void Ne(M& m) { Binary(m, [](int32_t a, int32_t b) { return a != b ? 1 : 0; }); }
template <typename M> inline void Gt(M& m) { Binary(m, [](int32_t a, int32_t b) { return a > b ? 1 : 0; }); }
template <typename M> inline void Lt(M& m) { Binary(m, [](int32_t a, int32_t b) { return a < b ? 1 : 0; }); }
template <typename M> inline void Le(M& m) { Binary(m, [](int32_t a, int32_t b) { return a <= b ? 1 : 0; }); }
template <typename M> inline void Ge(M& m) { Binary(m, [](int32_t a, int32_t b) { return a >= b ? 1 : 0; }); }
template <typename M> inline void Add(M& m) { Binary(m, [](int32_t a, int32_t b) { return Wrap(U(a) + U(b)); }); }
template <typename M> inline void Sub(M& m) { Binary(m, [](int32_t a, int32_t b) { return Wrap(U(a) - U(b)); }); }
template <typename M> inline void Mul(M& m) { Binary(m, [](int32_t a, int32_t b) { return Wrap(U(a) * U(b)); }); }

template <typename M> inline void LogicalAnd(M& m) {
  Binary(m, [](int32_t a, int32_t b) { return a != 0 && b != 0 ? 1 : 0; });
}
template <typename M> inline void LogicalOr(M& m) {
  Binary(m, [](int32_t a, int32_t b) { return a != 0 || b != 0 ? 1 : 0; });
}
template <typename M> inline void BitAnd(M& m) { Binary(m, [](int32_t a, int32_t b) { return a & b; }); }
template <typename M> inline void BitOr(M& m) { Binary(m, [](int32_t a, int32_t b) { return a | b; }); }
template <typename M> inline void Discard(M& m) { m.Pop(); }

template <typename M> inline void PopUnder(M& m) {
  const int32_t b = m.Pop();
  m.Pop();
  m.Push(b);
}

template <typename M> inline void Abs(M& m) {
  const int32_t a = m.Pop();
  m.Push(a < 0 ? Wrap(0u - U(a)) : a);
}

template <typename M> inline void Jump(M& m) { m.JumpBy(m.FetchInt16()); }

template <typename M> inline void JumpIf(M& m) {
  const int16_t offset = m.FetchInt16();
  if (m.Pop() != 0) m.JumpBy(offset);
}

template <typename M> inline void JumpUnless(M& m) {
  const int16_t offset = m.FetchInt16();
  if (m.Pop() == 0) m.JumpBy(offset);
}

}  // namespace zorbo::simple

// Every instruction above, by the name of its handler in the opcode table.
#define ZORBO_SIMPLE_INSTRUCTIONS(X)                                                                 \
  X(PushByte) X(PushWord) X(PushDword) X(PushVar) X(WriteVar) X(IncVar) X(DecVar) X(Dup) X(Not)     \
  X(Eq) X(Ne) X(Gt) X(Lt) X(Le) X(Ge) X(Add) X(Sub) X(Mul) X(LogicalAnd) X(LogicalOr) X(BitAnd)     \
  X(BitOr) X(Discard) X(PopUnder) X(Abs) X(Jump) X(JumpIf) X(JumpUnless)
