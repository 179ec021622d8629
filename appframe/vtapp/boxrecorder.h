#pragma once
// A presenter for tests: records every box and answers from a script (IdOk once the script is used up).
// Installs itself for its lifetime and puts the previous presenter back afterwards.
#include "appframe/vtapp/boxes.h"

#include <deque>
#include <string>
#include <vector>

class BoxRecorder : public BoxPresenter {
  public:
    struct Box {
        WindowHandle owner;
        std::string text;
        std::string caption; // "" for a null caption
        bool nullCaption;
        unsigned type;
    };

    BoxRecorder() : previous(SetBoxPresenter(this)) {}
    ~BoxRecorder() override { SetBoxPresenter(previous); }
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

    void Answer(int id) { answers.push_back(id); }
    int Present(WindowHandle owner, const char *text, const char *caption, unsigned type) override {
        boxes.push_back({owner, text ? text : "", caption ? caption : "", caption == nullptr, type});
        if (answers.empty())
            return box::IdOk;
        int id = answers.front();
        answers.pop_front();
        return id;
    }

    std::vector<Box> boxes;

  private:
    std::deque<int> answers;
    BoxPresenter *previous;
};
