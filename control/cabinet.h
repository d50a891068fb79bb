#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/automation/dispatch.h"
#include "platform/automation/failure.h"
#include "platform/automation/vartype.h"
#include "platform/framework/user_control.h"

namespace cab {

// The page: its fourteen state fields and the handlers of its own and its children's events.
// Every handler is a guarded procedure: a failing statement is reported and the next one runs.
class Cabinet final : public fw::UserControl {
  public:
    // Counted (livePages()): the library may not go while a page lives.
    Cabinet();
    ~Cabinet() override;

    [[nodiscard]] std::string typeName() const override { return "Cabinet"; }

    // --- lifecycle
    void UserControl_Initialize();
    void UserControl_Show();
    void UserControl_Resize();
    void UserControl_Paint();
    void UserControl_Terminate();

    // --- status and alarms
    void Timer_Timer();
    void Header_EreignisVorhanden();
    void Header_EreignisNichtVorhanden();
    void Header_Highalarm(std::int16_t& Alarm, std::int16_t& Maschine);
    void VWAlarmInfo_GetParentInfo(std::int32_t& Fenster, std::string& Name);
    void VWAlarmInfo_GetAlarmSymbol(std::string SymbolName, Ref<Dispatch>& Symbol);
    void VWAlarmInfo_EndOfTestMode();

    // --- operator keys
    void Fußzeile_TasteClick(std::int16_t& Taste);

    // --- state, in its declared order
    std::int16_t HilfeFehler = 0;
    std::int16_t TestAnzahl = 0;
    std::int16_t TestSchritt = 0;
    VariantBool TestModus = VariantFalse;
    std::uint8_t AktuelleMaschine = 0;
    std::uint8_t SymbolGesetzt = 0;
    std::int16_t HilfeMaschine = 0;
    std::string OcxName;
    VariantBool BdeManuellerStillstand = VariantFalse;
    std::uint8_t Maschinenanzahl = 0;
    std::array<std::string, 5> MaschinenBezStorage{};
    VariantBool LinienDisplay = VariantFalse;
    std::int32_t HintergrundFarbe = 0;
    VariantBool HinterDetail = VariantFalse;

    // MaschinenBez(i), i = 1 to 5; any other index fails with 9.
    std::string& MaschinenBez(std::int32_t i);

  private:
    // A child by name, borrowed for the one call (the page keeps no references to its children).
    [[nodiscard]] Dispatch* child(std::string_view name) const {
        if (Dispatch* c = childObject(name)) return c;
        throw Failure::automation(err::ObjectNotSet);
    }
    void setKeyEnabled(std::uint8_t key, bool on) const;
    void setKeyTextNr(std::uint8_t key, std::int16_t number) const;
    void setKeyPicture(std::uint8_t key, const std::string& picture) const;
    void setHeaderTest(bool on) const;
    void setAlarmInfoTest(bool on) const;
    void setTimerEnabled(bool on) const;
    void callNextTestStep() const;
    static std::int16_t checkedTextNumber(std::int32_t number);
};

}  // namespace cab
