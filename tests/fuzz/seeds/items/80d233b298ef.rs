#[derive(TypedPath, Deserialize, Debug, PartialEq)]
#[typed_path(rejection(errors::MyRejection))]
#[typed_path("/users/:id/teams/:team")]
struct TeamPathCustom(u32, String);
