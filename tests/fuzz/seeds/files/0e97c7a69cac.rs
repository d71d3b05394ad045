use zelk_macros::TypedPath;

#[derive(TypedPath)]
struct NoAttribute;

#[derive(TypedPath)]
#[typed_path(rejection(MyRejection))]
struct OnlyRejection;

#[derive(TypedPath)]
#[typed_path("/a", foo)]
struct UnknownSetting;

#[derive(TypedPath)]
#[typed_path("/a")]
#[typed_path("/b")]
struct PathTwice;

#[derive(TypedPath)]
#[typed_path("/a", rejection(A))]
#[typed_path(rejection(B))]
struct RejectionInTwoAttributes;

#[derive(TypedPath)]
#[typed_path("/a", rejection(A), rejection(B))]
struct RejectionTwiceInOneAttribute;

#[derive(TypedPath)]
#[typed_path]
struct BareAttribute;

#[derive(TypedPath)]
#[typed_path("/a", rejection)]
struct RejectionWithoutParentheses;

fn main() {}
