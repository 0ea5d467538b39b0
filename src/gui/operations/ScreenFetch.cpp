#include "operations/ScreenFetch.h"

#include "common/AppTexts.h"
#include "common/BtnController.h"
#include "common/MessageSink.h"
#include "devices/SelectedDevs.h"
#include "transfer/Device.h"

void FetchForScreen(QAbstractButton* button, SelectedDevs& devs, JobQueue& queue, MessageSink& messages,
                    FirstDeviceFetch fetch, const char* failedText,
                    const std::function<void(std::string&& reply)>& show)
{
    BtnController btn(button);
    // The list stays unchangeable until the user is done with the failure or parse box too.
    SelectedDevs::OperationLease lease(devs);
    std::string reply;
    const std::optional<int> result = fetch(devs, queue, reply);
    if (!result)
        return;
    if (*result != kTransferOk) {
        messages.ShowMessage(kAppCaption, failedText, MessageIcon::None);
        return;
    }
    show(std::move(reply));
}
