// The program's one window: its controls, its own handlers and the painting handlers.
#pragma once

#include <string>

#include "paint/painting_state.h"
#include "platform/controls.h"

class TFormMain : public TForm {
 public:
  TFormMain();

  // The controls, in the layout's order.
  TImage* ImagePEN;
  TImage* ImageERA;
  TImage* ImageP1;
  TImage* ImageP2;
  TImage* ImageE1;
  TImage* ImageE2;
  TImage* ImageZAL;
  TImage* ImageZ1;
  TImage* ImageZ2;
  TImage* ImageL1;
  TImage* ImageL2;
  TImage* ImageL3;
  TImage* ImageL11;
  TImage* ImageL21;
  TImage* ImageL31;
  TImage* ImageL12;
  TImage* ImageL22;
  TImage* ImageL32;
  TImage* ImagePAL;
  TImage* DRAKON;
  TImage* MASH;
  TImage* BUG;
  TImage* BIRD;
  TImage* SNAIL;
  TImage* Image6;
  TImage* Image7;
  TPanel* PanelAA;
  TPaintBox* AA;
  TPanel* PanelPC;
  TPanel* Panel1;
  TImage* ImageCLR;
  TPanel* Panel3;
  TImage* Image1;
  TPanel* Panel4;
  TImage* Image2;
  TPanel* Panel5;
  TImage* Image3;
  TPanel* Panel6;
  TImage* Image4;
  TPanel* Panel7;
  TImage* Image5;

  // The window's own handlers (app/form_main.cpp).
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormPaint(TObject* Sender);
  void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void drawborder();

  // Painting (paint/).
  TPaintingState State;
  void AAMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void AAMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void AAClick(TObject* Sender);
  void ImagePENClick(TObject* Sender);
  void ImageERAClick(TObject* Sender);
  void ImageZALClick(TObject* Sender);
  void ImageL1Click(TObject* Sender);
  void ImageL2Click(TObject* Sender);
  void ImageL3Click(TObject* Sender);
  void ImagePALMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImagePALMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void ImagePALClick(TObject* Sender);
  void ImageCLRClick(TObject* Sender);
  void Image1Click(TObject* Sender);
  void Image2Click(TObject* Sender);
  void Image3Click(TObject* Sender);
  void Image4Click(TObject* Sender);
  void Image5Click(TObject* Sender);

 private:
  void ShowTools(TImage* pen, TImage* eraser, TImage* kettle);
  void ShowWidths(TImage* thin, TImage* medium, TImage* thick);
  void ShowWidthButtons(bool visible);
  void PutPage(TImage* holder);
};

extern TFormMain* FormMain;
