/*
 * Implements a dispatch object that lets a test see how arguments, results and errors cross a call
 * boundary. Calls arrive in invokeMember with an entry of the members table, whose id selects the
 * branch. Echo logs its argument in seen and may write back through it, Fail raises an error, and
 * Value stores or returns a variant.
 */
#include "tests/windows/support/echo_object.h"

#include "platform/automation/conversion.h"

namespace cab::testing {
namespace {

constexpr MemberInfo members[] = {
    {EchoObject::EchoId, "Echo", MethodOnly, 1},
    {EchoObject::FailId, "Fail", MethodOnly, 2},
    {EchoObject::ValueId, "Value", GetPut, 0},
};

// Writes `value` through the reference `to`, converted to the referenced type.
void writeThrough(const Variant& to, const Variant& value) {
    // Each accessor is tested for null, so only the reference type that is present gets written,
    // after conversion to that type.
    if (auto* p = to.i2Ref()) *p = toInteger(value).value;
    if (auto* p = to.i4Ref()) *p = toLong(value).value;
    if (auto* p = to.r4Ref()) *p = toSingle(value).value;
    if (auto* p = to.r8Ref()) *p = toDouble(value).value;
    if (auto* p = to.boolRef()) *p = toVariantBool(toBoolean(value).value);
    if (auto* p = to.ui1Ref()) *p = toByte(value).value;
    if (auto* p = to.textRef()) *p = toText(value).value;
    // A value that is not an object clears the caller's reference.
    if (auto* p = to.dispatchRef())
        *p = value.baseType() == vt::Dispatch ? Ref<Dispatch>(value.dispatch()) : nullptr;
}

}  // namespace

EchoObject::EchoObject() : TableDispatch("Echo", "EchoLib", members) {}

void EchoObject::invokeMember(const MemberInfo& member, InvokeKind kind, const Arguments& args,
                              Variant* result) {
    switch (member.id) {
        case EchoId: {
            Variant& x = args.index(0);
            // Recorded before the write-back, so the log keeps what came in. With 5 passed by
            // reference and written set to 9, seen and the result show 5 while the caller's field
            // ends as 9.
            seen.push_back(SeenCall{{x.type()}, {x.describe()}});
            if (result) *result = x.dereferenced();
            if (x.isByRef() && !written.isEmpty()) writeThrough(x, written);
            return;
        }
        case FailId:
            // No return follows because failWith does not come back; otherwise control would run
            // on into Value.
            failWith(args.integer(args.index(0)), args.text(args.index(1)));
        case ValueId:
            // Every kind other than PropertyPut is handled as a read, and a caller that wants no
            // result may pass null.
            if (kind == InvokeKind::PropertyPut)
                value = args.value().dereferenced();
            else if (result)
                *result = value;
            return;
    }
}

}  // namespace cab::testing
