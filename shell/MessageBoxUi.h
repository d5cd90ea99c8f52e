#pragma once

#include "core/MessageService.h"

namespace shell {

// The message service that shows Qt dialogs: a message box with the message's icon, buttons and
// default button (its details behind "Show Details..."), and an input dialog. The station
// installs it at start.
class DialogMessageService : public core::MessageService {
public:
    core::MsgAnswer show(const core::Message &message, QWidget *parent = nullptr) override;
    std::optional<QString> input(const core::InputRequest &request, QWidget *parent = nullptr) override;
};

} // namespace shell
